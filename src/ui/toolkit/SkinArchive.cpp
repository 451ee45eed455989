/*
 * Holds the skin as an in-memory map from archive entry names to their bytes, plus a cache of
 * decoded pixmaps. select picks the process-wide skin: a replacement archive is used only if it
 * opens fully and its required layouts pass SkinLayout::check; otherwise the archive embedded in
 * the Qt resources is loaded and marked embedded. current returns that skin, loading the embedded
 * one on first use if select was never called. open reads every entry at once and closes the zip
 * before returning.
 */
#include "ui/toolkit/SkinArchive.h"

#include <zip.h>

#include <QFile>
#include <QFileInfo>
#include <memory>

#include "kernel/Log.h"
#include "ui/toolkit/SkinLayout.h"

namespace dui {

namespace {

// Skin files are small; a bigger entry is a broken or hostile archive.
constexpr zip_uint64_t kMaxEntrySize = 64u << 20;
// Every skin has these; a replacement lacking one would leave a window without its layout.
const char* const kRequiredLayouts[] = {"Main_dlg.xml", "Setting_dlg.xml"};

std::unique_ptr<SkinArchive>& currentSkin() {
    // Function-local static holding the single current skin; select and current replace it.
    static std::unique_ptr<SkinArchive> skin;
    return skin;
}

std::unique_ptr<SkinArchive> openEmbedded() {
    auto skin = std::make_unique<SkinArchive>();
    QString reason;
    if (!skin->open(SkinArchive::embeddedBytes(), &reason))
        LogErrorW(u"embedded skin unreadable: %s", reason.toStdU16String());
    // Returned even when open failed: the error is logged and the skin is empty, so lookups in it
    // find nothing.
    return skin;
}

}  // namespace

QByteArray SkinArchive::embeddedBytes() {
    QFile file(QStringLiteral(":/velka2/skin.zip"));
    // A missing resource yields empty bytes, which open then rejects.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void SkinArchive::select(const QString& replacementPath) {
    // A path that does not exist falls back to the embedded skin without a log entry.
    if (QFileInfo::exists(replacementPath)) {
        QFile file(replacementPath);
        auto skin = std::make_unique<SkinArchive>();
        QString reason;
        if (!file.open(QIODevice::ReadOnly)) {
            reason = file.errorString();
        } else if (skin->open(file.readAll(), &reason)) {
            for (const char* layout : kRequiredLayouts) {
                // The reason.isEmpty() guard stops checking at the first failing layout, so the
                // message names that one.
                if (reason.isEmpty() && !SkinLayout::check(skin->file(layout), &reason))
                    reason = QString::fromLatin1(layout) + QStringLiteral(": ") + reason;
            }
        }
        // An empty reason means the file was read, opened and every required layout passed.
        if (reason.isEmpty()) {
            LogInfoW(u"skin: %s", replacementPath.toStdU16String());
            currentSkin() = std::move(skin);
            return;
        }
        LogErrorW(u"skin %s not used: %s", replacementPath.toStdU16String(),
                  reason.toStdU16String());
    }
    currentSkin() = openEmbedded();
    currentSkin()->m_embedded = true;
}

SkinArchive& SkinArchive::current() {
    if (!currentSkin()) {
        currentSkin() = openEmbedded();
        currentSkin()->m_embedded = true;
    }
    return *currentSkin();
}

bool SkinArchive::open(const QByteArray& bytes, QString* reason) {
    m_files.clear();
    m_images.clear();
    zip_error_t error;
    zip_error_init(&error);
    // The zero flag leaves the bytes owned by the caller; they only need to live until zip_close
    // below.
    zip_source_t* source = zip_source_buffer_create(bytes.constData(), bytes.size(), 0, &error);
    zip_t* archive = source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
    if (!archive) {
        *reason = QString::fromUtf8(zip_error_strerror(&error));
        zip_error_fini(&error);
        // After a failed open the source still belongs to the caller and is freed here.
        if (source)
            zip_source_free(source);
        return false;
    }
    zip_error_fini(&error);
    zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        // Entries whose size is unknown are skipped.
        if (zip_stat_index(archive, i, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
            continue;
        QString name = QString::fromUtf8(st.name);
        // Directory entries end in a slash and carry no data.
        if (name.endsWith(u'/'))
            continue;
        // The limit of 64 << 20 bytes is 64 MiB per entry.
        if (st.size > kMaxEntrySize) {
            *reason = name + QStringLiteral(": entry too large");
            zip_close(archive);
            // A failure discards entries already read, so a partly read archive is not kept.
            m_files.clear();
            return false;
        }
        QByteArray content(static_cast<qsizetype>(st.size), Qt::Uninitialized);
        zip_file_t* f = zip_fopen_index(archive, i, 0);
        zip_int64_t got = f ? zip_fread(f, content.data(), st.size) : -1;
        if (f)
            zip_fclose(f);
        // A short read counts as failure, as does a handle that could not be opened.
        if (got != static_cast<zip_int64_t>(st.size)) {
            *reason = name + QStringLiteral(": cannot be read");
            zip_close(archive);
            m_files.clear();
            return false;
        }
        m_files.insert(name, content);
    }
    // zip_close also releases the buffer source.
    zip_close(archive);
    return true;
}

QPixmap SkinArchive::image(const QString& name) {
    // Missing names are cached too, as null pixmaps, so each name is decoded at most once between
    // calls to open.
    auto it = m_images.find(name);
    if (it != m_images.end())
        return *it;
    QPixmap pixmap;
    if (m_files.contains(name))
        pixmap.loadFromData(m_files.value(name));
    m_images.insert(name, pixmap);
    return pixmap;
}

}  // namespace dui
