#pragma once

#include "launcher/update/InstalledUnpacks.h"
#include "launcher/update/xPackUpdater.h"
#include "pack/xNameFile.h"
#include "pack/xPackEmptyReadWriter.h"

// Unpacks a pack's entries into loose files of the installation. In such packs an entry's crc
// is the checksum of its content, comparable with the file on disk.
class xUnPackUpdater : public xPackUpdater {
public:
    explicit xUnPackUpdater(const UpdateContext& context) : xPackUpdater(context, m_empty) {}
    ~xUnPackUpdater() override { closePacks(); }

    bool initNames() override;
    // True when the pack was unpacked from the listed code before and its files are all still
    // in place (see InstalledUnpacks): then nothing needs reading from the server.
    bool IsUpToDate() override;
    // Writes the content through a temporary file renamed into place. When the file in place
    // cannot be opened for writing (a running program), the content goes to its ".back" name.
    bool write(Stream& record, const xFileIndex& fi) override;

protected:
    // The files unpacked last time and the name list, as "unpack.state" records them.
    uint32_t installedEntries() const override;
    void analyseNeeds() override;
    bool verrifyZipStream(Stream& record, const SubHead& head, const xFileIndex& fi) override;
    bool isNeedUpdate(uint32_t hash, uint32_t crc);

private:
    // The installation path for an entry, or empty when its name is unknown or unsafe.
    String targetFor(uint32_t hash);
    bool writeFile(Stream& record, const xFileIndex& fi);
    // Records the files in place once every queued one was written.
    void recordInstalled();

    xPackEmptyReadWriter m_empty;
    xNameFile m_names;
    InstalledUnpacks::Files m_files;  // every named entry, as analysed
    uint32_t m_written = 0;
    bool m_writeFailed = false;  // a file could not be written or its name was refused
};
