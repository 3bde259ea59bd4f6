#pragma once
// Files read and written whole. A write goes to a copy beside the file ("name.~" and
// six letters or digits) that is renamed over the file only when every byte is on
// disk, so a failure or a kill never leaves a half-written file. A copy left by a
// process that was killed before its rename is removed by the next write or read of
// the file; a copy that a running write still holds stays.
//
// Failures throw Exception with one German text per direction, the file name and the
// system's own reason ("No space left on device").

#include <QByteArray>
#include <QString>

// The file's bytes.
QByteArray ReadWholeFile(const QString& path);
// Replaces the file (or creates it) with the bytes; an existing file keeps its
// permissions and stays unchanged when the write fails. The directory must exist.
void WriteWholeFile(const QString& path, const QByteArray& bytes);
// Fails as WriteWholeFile would when the file cannot be written at all (no directory,
// no right to write there), and changes nothing: a copy is made beside it and removed.
void CheckWholeFileWritable(const QString& path);
// Removes what interrupted writes of the file left beside it.
void RemoveInterruptedCopies(const QString& path);
