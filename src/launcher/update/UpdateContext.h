#pragma once

class DamagedPackSet;
class RequestKeySource;
class UpdateHost;
class xTaskManager;
struct UpdateOptions;

// What every updater of one update run works with. All outlive the updaters.
struct UpdateContext {
    UpdateHost& host;
    xTaskManager& tasks;
    DamagedPackSet& damaged;
    const RequestKeySource& keys;
    const UpdateOptions& options;
};
