#pragma once

#include <QString>

class VKViewController;

// The program's interface files: builders in code that make a page's views and connect its outlets,
// looked up by the file's name.
namespace InterfaceFiles {

// Builds the named interface with the page as its owner; false for a name that has no builder, or an owner
// of the wrong kind, and then nothing is built.
bool load(const QString& name, VKViewController& owner);

} // namespace InterfaceFiles
