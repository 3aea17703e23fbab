#pragma once
// Texts crossing from the window's behaviour (UTF-8, and paths as the file system's bytes) into Qt.

#include <string>

#include <QFile>
#include <QString>

namespace qtwindow {

inline QString Text(const std::string& text) {
    return QString::fromStdString(text);
}

// File names are bytes on this system; Qt's file name codec keeps them as the file system has
// them.
inline QString PathText(const std::string& path) {
    return QFile::decodeName(QByteArray::fromStdString(path));
}
inline std::string PathBytes(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

} // namespace qtwindow
