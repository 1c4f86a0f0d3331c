#pragma once

#include <QString>

class QObject;

// The program's interface files: builders in code that make the views of a page or an overlay controller
// and connect its outlets, looked up by the file's name.
namespace InterfaceFiles {

// Builds the named interface with the page as its owner; false for a name that has no builder, or an owner
// of the wrong kind, and then nothing is built.
bool load(const QString& name, QObject& owner);

} // namespace InterfaceFiles
