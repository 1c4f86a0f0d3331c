#pragma once

#include <QString>

// The servers of the list that the cloud record target merges into: one it holds, one it has deleted. The
// seeds' records name them.
namespace CloudServers {

inline const QString known = QStringLiteral("7A6E1D2C-0000-4000-8000-00000000C10D");
inline const QString deleted = QStringLiteral("7A6E1D2C-0000-4000-8000-00000000DE1E");

} // namespace CloudServers
