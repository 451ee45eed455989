#pragma once

#include <QByteArray>
#include <QHash>
#include <QPixmap>
#include <QString>

namespace dui {

// The skin: one ZIP archive of layout files and images, read from memory. The program
// carries one; a "skin.zip" beside the program replaces it. A replacement that does not
// open, or whose layout does not parse, is logged with the reason and the embedded skin is
// used instead, so a window is never left without a skin.
class SkinArchive {
public:
    // The skin every window reads: the replacement when it is usable, else the embedded one.
    static SkinArchive& current();
    // Chooses the skin for the run. replacementPath may name a missing file. Called once at
    // start-up, before the first window; later calls replace the choice (tests).
    static void select(const QString& replacementPath);
    static QByteArray embeddedBytes();

    // False with a reason when the bytes are not a readable ZIP archive.
    bool open(const QByteArray& bytes, QString* reason);
    bool contains(const QString& name) const { return m_files.contains(name); }
    // The file's bytes; empty when the archive has no such file.
    QByteArray file(const QString& name) const { return m_files.value(name); }
    // An image of the archive, decoded once; null when missing or not an image.
    QPixmap image(const QString& name);
    bool isEmbedded() const { return m_embedded; }

private:
    QHash<QString, QByteArray> m_files;
    QHash<QString, QPixmap> m_images;
    bool m_embedded = false;
};

}  // namespace dui
