#include "launcher/update/xUnPackUpdater.h"

#include "kernel/FileReplace.h"
#include "kernel/FileSystem.h"
#include "kernel/Log.h"
#include "kernel/MemoryBlocksStream.h"
#include "kernel/SafeName.h"
#include "kernel/WinStream.h"
#include "launcher/update/DamagedPackSet.h"
#include "launcher/update/UpdateHost.h"
#include "launcher/update/UpdateOptions.h"
#include "pack/Crc32.h"
#include "pack/NameHash.h"
#include "pack/PackFormat.h"
#include "pack/xPackStreamReadWriter.h"
#include "platform/Files.h"

namespace {

// Content that the system runs as a program gets the execute bit.
bool looksExecutable(const std::string& content) {
    return content.starts_with("#!") || content.starts_with(
                                            "\x7f"
                                            "ELF");
}

// Reads the payload of a record positioned after its name and yields the content.
bool readContent(Stream& record, const SubHead& head, uint8_t type, std::string& out) {
    if (type == pack::kTypeEmpty) {
        out.clear();
        return true;
    }
    if (type == pack::kTypeCompressed && !head.inflationWithinCaps())
        return false;
    std::string payload(head.zipSize, '\0');
    if (!record.readExactly(payload.data(), head.zipSize))
        return false;
    if (type == pack::kTypeStored) {
        if (head.zipSize != head.unzipSize)
            return false;
        out = std::move(payload);
        return true;
    }
    if (type != pack::kTypeCompressed)
        return false;
    out.assign(head.unzipSize, '\0');
    return head.inflate(payload.data(), out.data());
}

}  // namespace

bool xUnPackUpdater::IsUpToDate() {
    return !m_context.damaged.Contains(m_path) &&
           InstalledUnpacks::Matches(m_context.options.installDir, m_path, m_code);
}

uint32_t xUnPackUpdater::installedEntries() const {
    uint32_t files = InstalledUnpacks::FileCount(m_context.options.installDir, m_path);
    return files == 0 ? 0 : files + 1;
}

void xUnPackUpdater::recordInstalled() {
    if (!m_writeFailed)
        InstalledUnpacks::Store(m_context.options.installDir, m_path, m_code, m_files);
}

bool xUnPackUpdater::initNames() {
    if (!m_manifest)
        return m_names.init(m_remotePack);
    // The names decide where files are written: they are read from a record that checked
    // against the manifest, never from a second fetch that could differ.
    const xFileIndex* fi = m_remotePack.findIndex(pack::kNameListHash);
    MemoryBlocksStream record;
    if (!fi || !m_remotePack.readRecord(*fi, record) || !m_manifest->checkRecord(*fi, record))
        return false;
    MemoryBlocksStream memory;
    xPackStreamReadWriter carrier(memory);
    xOutPack names(&carrier);
    if (!names.open(u"names") || !record.seek(0) || !names.addFileData(*fi, record).ok())
        return false;
    names.close();
    xInPack reader(&carrier);
    return reader.open(u"names") && m_names.init(reader);
}

String xUnPackUpdater::targetFor(uint32_t hash) {
    String name;
    if (!m_names.getName(hash, name))
        return String();
    if (Status safe = checkSafeName(name.view()); !safe.ok()) {
        LogErrorW(u"unsafe name in %s skipped: %s (%s)", m_path, name, safe.message());
        // A file the list meant to install is missing: the game must not start without it.
        m_context.host.MarkUpdateIncomplete(u"unsafe name in " + m_path + u": " + name);
        m_writeFailed = true;  // nor may the next run take this file as installed
        return String();
    }
    name.replace(u'/', u'\\');
    return m_context.options.installDir + name;
}

bool xUnPackUpdater::isNeedUpdate(uint32_t hash, uint32_t crc) {
    String local = targetFor(hash);
    if (local.empty()) {
        LogErrorA("isNeedUpdate(hash=%x,crc=%x) get name fail", hash, crc);
        return false;
    }
    if (fileExists(local)) {
        uint32_t localCrc = InstalledUnpacks::FileChecksum(local);
        if (localCrc == crc)
            return false;
        LogErrorW(u"isSameCRC(fileName=%s,crc=%x,localcrc=%x) fail", local, crc, localCrc);
    }
    String back = local + u".back";
    if (fileExists(back)) {
        uint32_t backCrc = InstalledUnpacks::FileChecksum(back);
        if (backCrc == crc) {
            // The content arrived last time but its file was held: put it in place now.
            if (moveFile(back, local))
                return false;
        } else {
            LogErrorW(u"isSameCRC(fileName=%s,crc=%x,localcrc=%x) fail", back, crc, backCrc);
            deleteFile(back);
        }
    }
    return true;
}

void xUnPackUpdater::analyseNeeds() {
    LogInfoW(u"%s need have %u files", m_path, m_remotePack.indexCount());
    float megabytes = 0.0f;
    std::vector<xFileIndex> needed;
    m_files.clear();
    m_written = 0;
    m_writeFailed = false;
    m_remotePack.forEachIndex([&](const xFileIndex& fi) {
        if (isNeedUpdate(fi.hash, fi.crc))
            needed.push_back(fi);
        String name;
        if (m_names.getName(fi.hash, name) && checkSafeName(name.view()).ok())
            m_files.emplace_back(name, fi.crc);
    });
    for (const xFileIndex& fi : needed) {
        megabytes += static_cast<float>(fi.size * 9.536743e-07);
        queue(fi);
    }
    if (m_needCount != 0) {
        LogInfoW(u"pack:%s need update:%u files size:%.3f", m_remote.getName(), m_needCount,
                 megabytes);
    }
    LogInfoW(u"%s nCount=%d fNeedUpdate=%.3f", m_path, m_needCount, megabytes);
    if (m_needCount == 0)
        recordInstalled();
}

bool xUnPackUpdater::verrifyZipStream(Stream& record, const SubHead& head, const xFileIndex& fi) {
    std::string content;
    if (!readContent(record, head, pack::kTypeCompressed, content)) {
        LogErrorA("xUnPackUpdater::verrifyZipStream(ZipStream) of file %x read failured", fi.hash);
        return false;
    }
    uint32_t crc = Crc32Buffer(content.data(), content.size(), pack::kCrcStart);
    if (crc != fi.crc) {
        LogErrorA("xUnPackUpdater::verifyData(ZipStream) of file %x crc=%x != fi.crc=%x failured",
                  fi.hash, crc, fi.crc);
        return false;
    }
    LogInfoA("xUnPackUpdater::verrifyZipStream(ZipStream)same crc %x of file%x", crc, fi.hash);
    return true;
}

bool xUnPackUpdater::write(Stream& record, const xFileIndex& fi) {
    bool ok = writeFile(record, fi);
    m_writeFailed = m_writeFailed || !ok;
    if (++m_written == m_needCount)
        recordInstalled();
    return ok;
}

bool xUnPackUpdater::writeFile(Stream& record, const xFileIndex& fi) {
    String target = targetFor(fi.hash);
    if (target.empty())
        return false;
    uint8_t raw[pack::kSubHeadSize];
    std::string content;
    bool readable = record.seek(0) && record.readExactly(raw, sizeof raw);
    SubHead head = readable ? SubHead::decode(raw) : SubHead();
    readable = readable && head.recordSize() == fi.size &&
               record.seek(pack::kSubHeadSize + head.nameLen) &&
               readContent(record, head, fi.type, content);
    if (!readable) {
        LogErrorW(u"unpack %s: record unreadable", target);
        m_context.host.MarkUpdateIncomplete(u"record unreadable: " + target);
        return false;
    }
    makeDirs(target, false);
    // A file in place that cannot be opened for writing is held by a running program: the
    // content goes beside it and replaces it once nothing holds it. The probe truncates nothing.
    String destination = target;
    bool existed = fileExists(target);
    if (existed) {
        WinStream probe;
        if (!probe.open(target, WinStream::kAppend)) {
            LogErrorW(u"open '%s' failure", target);
            destination = target + u".back";
        }
    }
    // Written beside the destination and renamed into place, so a crash never leaves a torn
    // file; the new file keeps the old one's permissions.
    Status status = writeFileReplacing(destination, content, u".part", [&](const String& temp) {
        if (existed)
            platform::files().copyPermissions(target.toUtf8(), temp.toUtf8());
        if (looksExecutable(content))
            platform::files().makeExecutable(temp.toUtf8());
    });
    if (!status.ok()) {
        LogErrorW(u"open '%s' failure (%s)", destination, status.toString());
        m_context.host.MarkUpdateIncomplete(u"file not written: " + destination + u": " +
                                            status.toString());
        m_context.host.ReportLocalFailure(destination, status);
        return false;
    }
    return true;
}
