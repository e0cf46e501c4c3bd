#pragma once

#include "KRTestSupport.h" // runTool

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QString>
#include <QStringList>

namespace kr::test {

inline bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

inline QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Qt's PDF engine without text (text needs a GUI application for its font
// database): vector shapes, an embedded image and document information.
inline QByteArray qtPdf() {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setTitle(QStringLiteral("Weekly sync (draft) >> notes"));
        writer.setCreator(QStringLiteral("Kestrel Room"));
        QPainter painter(&writer);
        painter.drawRect(100, 100, 2000, 1000);
        painter.drawEllipse(300, 1500, 800, 400);
        QImage image(16, 16, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        painter.drawImage(QRect(2500, 2500, 600, 600), image);
        writer.newPage();
        painter.drawLine(0, 0, 3000, 3000);
    }
    return bytes;
}

} // namespace kr::test
