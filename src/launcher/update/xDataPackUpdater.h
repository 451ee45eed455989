#pragma once

#include "launcher/update/xPackUpdater.h"
#include "pack/xPackWinReadWriter.h"

// Updates a local pack in place, entry by entry.
class xDataPackUpdater : public xPackUpdater {
public:
    // The local pack keeps its progress in a journal beside it while it is written.
    explicit xDataPackUpdater(const UpdateContext& context) : xPackUpdater(context, m_file) {
        m_localPack.setJournal(&m_journal);
    }
    ~xDataPackUpdater() override { closePacks(); }

    // Up to date when the local pack is sound, has no recorded damage and its header matches
    // the list. A pack that fails its full check is kept: entries whose records are broken or
    // fail their checksum are dropped so that they are fetched again, and the header is
    // rewritten on close.
    bool IsUpToDate() override;
    bool write(Stream& record, const xFileIndex& fi) override;
    uint64_t uncommittedBytes() const override { return m_localPack.uncommittedBytes(); }
    void Checkpoint() override;

protected:
    void analyseNeeds() override;
    bool verrifyZipStream(Stream& record, const SubHead& head, const xFileIndex& fi) override;

private:
    void dropBrokenRecords();
    // A pack whose progress cannot be made durable is not brought up to date.
    void checkCommitted();

    xPackWinReadWriter m_file;
    xPackWinReadWriter m_journal;
    uint32_t m_written = 0;
    bool m_reportedUncommitted = false;
};
