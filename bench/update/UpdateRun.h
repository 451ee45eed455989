#pragma once

#include <cstdint>
#include <string>

// The launcher's run as a player sees it, in this process: server list, start pressed,
// analysis, downloads and writes, hole scan and compaction, game start. Times its phases.
// Meant for a process of its own, so that its peak memory is the update's alone.
class UpdateRun {
public:
    struct Figures {
        bool finished = false;  // every queued record stored or given up, without error
        bool closed = false;    // the game was started
        std::string status;     // the status text when the run failed
        double serverListSeconds = 0;
        double analyseSeconds = 0;    // start pressed -> every updater analysed
        double updateSeconds = 0;     // start pressed -> every record stored
        double gameStartSeconds = 0;  // start pressed -> game start (hole scan, compaction)
        uint64_t queuedBytes = 0;
        uint64_t failedBytes = 0;
    };

    // installDir: the installation (UTF-8, an absolute folder); server: "127.0.0.1:<port>",
    // which serves the server list below "srv". With log set, the run keeps its log file in
    // the installation's "log" folder, as the launcher does. Without checkpoints the packs are
    // committed only when closed.
    static Figures Run(const std::string& installDir, const std::string& server, bool log,
                       bool checkpoints = true);

    // Figures as "name value" lines, and back.
    static std::string Encode(const Figures& figures);
    static bool Decode(const std::string& text, Figures& figures);
};
