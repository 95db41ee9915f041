#pragma once

#include <QString>

// The settings store's file, looked at before any QSettings opens it.
// QSettings reads the whole file as soon as it is constructed: a named pipe
// there would block the program, and a huge damaged file would be parsed on
// every save. Every reader and writer of the store asks here first.
namespace StoreFile {

// Larger than any store this program writes by far.
inline constexpr qint64 kMaxSize = 1024 * 1024;

// The file QSettings uses for organisation and application "Tessarin".
QString path();
// The folder that holds it; the show's state file lives there too.
QString folder();
// Where a damaged store is moved aside.
QString damagedPath();

// False when something that is not a regular file (a folder, a named pipe,
// a device) sits at the path: it must never be opened.
bool isOpenable();
// Why the path cannot be opened, for the operator; empty when it can.
QString unopenableReason();

} // namespace StoreFile
