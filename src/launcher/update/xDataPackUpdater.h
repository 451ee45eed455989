#pragma once

#include "launcher/update/xPackUpdater.h"
#include "pack/xPackWinReadWriter.h"

// Updates a local pack in place, entry by entry.
class xDataPackUpdater : public xPackUpdater {
public:
    explicit xDataPackUpdater(const UpdateContext& context) : xPackUpdater(context, m_file) {}
    ~xDataPackUpdater() override { closePacks(); }

    // Up to date when the local pack is sound, has no recorded damage and its header matches
    // the list. A pack that fails its full check is kept: entries whose records are broken
    // are dropped so that they are fetched again, and the header is rewritten on close.
    bool IsUpToDate() override;
    bool write(Stream& record, const xFileIndex& fi) override;

protected:
    void analyseNeeds() override;
    bool verrifyZipStream(Stream& record, const SubHead& head, const xFileIndex& fi) override;

private:
    void dropBrokenRecords();

    xPackWinReadWriter m_file;
    uint32_t m_written = 0;
};
