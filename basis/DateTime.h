#pragma once
// TDateTime: days since 30.12.1899 with the time of day as fraction. Library
// formats: short date "dd.mm.yyyy", long time "hh:mm:ss", 24-hour clock.

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

using TDateTime = double;

bool TryEncodeDate(int year, int month, int day, TDateTime& result);
bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime& result);
// Throws Exception for an invalid date or time.
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int minute, int second, int msec = 0);
void DecodeDate(TDateTime value, int& year, int& month, int& day);
void DecodeTime(TDateTime value, int& hour, int& minute, int& second, int& msec);

TDateTime Now();
TDateTime DateOf(TDateTime value);

// Boundary conversions for widgets and the database.
QDateTime ToQDateTime(TDateTime value);
TDateTime FromQDateTime(const QDateTime& value);
QDate ToQDate(TDateTime value);
TDateTime FromQDate(const QDate& value);
QTime ToQTime(TDateTime value);
TDateTime FromQTime(const QTime& value);

// "dd.mm.yyyy", "hh:mm:ss", and both with a blank; DateTimeToStr leaves the
// time out when the time of day is exactly midnight.
QString DateToStr(TDateTime value);
QString TimeToStr(TDateTime value);
QString DateTimeToStr(TDateTime value);
// The platform's strict conversion under the library formats: "dd.mm.yyyy",
// optionally followed by a blank and "hh:mm" or "hh:mm:ss". False on any error.
bool TryStrToDateTime(const QString& text, TDateTime& result);
// Format pictures with d, dd, m, mm, yy, yyyy, h, hh, n, nn, s, ss (case-insensitive)
// and "/" as the date separator (printed as "."), ":" as the time separator.
QString FormatDateTime(const QString& picture, TDateTime value);
