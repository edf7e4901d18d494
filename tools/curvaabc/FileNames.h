#pragma once
// File names as the shell gave them. A name on Linux is bytes, not necessarily UTF-8; Qt turns
// bytes that are not UTF-8 into U+FFFD, which names another file. Here every byte that is not
// part of a UTF-8 sequence becomes a lone surrogate U+DC80..U+DCFF in the string and the same
// byte again on the way back, so a name reaches the file system unchanged, while a UTF-8 name
// reads as the text it is.

#include <QByteArray>
#include <QString>

namespace curvaabc {

QString FileNameText(const QByteArray &bytes);
QByteArray FileNameBytes(const QString &text);
// The name with every byte that is not UTF-8 shown as '_': for names of our own made from it.
QString FileNameShown(const QString &text);

} // namespace curvaabc
