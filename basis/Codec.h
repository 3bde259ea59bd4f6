#pragma once
// The 8-bit Windows-1252 texts exist only at the boundaries (parameter and result
// texts, selection files, dataset text, language, mask and layout files). Inside,
// every text is a QString. Bytes without a 1252 character (81, 8D, 8F, 90, 9D) map
// to the code points of the same number, so every byte sequence survives a round trip.

#include <QByteArray>
#include <QByteArrayView>
#include <QChar>
#include <QString>
#include <QStringView>

// Byte A6 is the field mark and byte FF the record mark of the framework's text formats.
inline constexpr QChar FieldMark{0x00A6};
inline constexpr QChar RecordMark{0x00FF};

QString AnsiToString(QByteArrayView bytes);
// Characters that 1252 cannot hold become '?'.
QByteArray StringToAnsi(QStringView text);
// The 1252 byte of a character, or -1 when 1252 cannot hold it.
int AnsiByteOf(QChar ch);
