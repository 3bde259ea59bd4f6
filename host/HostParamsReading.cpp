/*
 * Parses parameter bytes through a short-lived string.
 */
#include "host/HostParamsReading.h"

#include "basis/Codec.h"

THostParams ReadHostParams(QByteArrayView ansi)
{
    QString text = AnsiToString(ansi);
    THostParams params = THostParams::FromText(text);
    // Must follow FromText, which reads it.
    WipeText(text);
    return params;
}
