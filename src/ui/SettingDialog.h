#pragma once

#include <utility>
#include <vector>

#include "platform/Display.h"
#include "ui/DuiDialog.h"

class LauncherControl;

namespace dui {
class CComboUI;
class COptionUI;
}  // namespace dui

// The settings dialog: network entry, windowed or full screen, and the resolution. OK
// writes the choices to config.ini; Cancel and the close button write nothing.
class SettingDialog : public dui::DuiDialog {
public:
    using Resolution = std::pair<uint32_t, uint32_t>;

    explicit SettingDialog(LauncherControl& launcher);

    QString GetWindowClassName() const override { return QStringLiteral("Launcher_SettingWnd"); }
    QString GetSkinFile() const override { return QStringLiteral("Setting_dlg.xml"); }

    // The sizes offered for the display's modes: wider than 1024 and at least 768 high,
    // each once, widest then tallest first.
    static std::vector<Resolution> Resolutions(std::vector<platform::DisplayMode> modes);
    const std::vector<Resolution>& resolutions() const { return m_resolutions; }

protected:
    void InitWindow() override;

private:
    void Apply();

    LauncherControl& m_launcher;
    std::vector<Resolution> m_resolutions;
    dui::CComboUI* m_sizeBox = nullptr;
    dui::COptionUI* m_firstEntry = nullptr;
    dui::COptionUI* m_secondEntry = nullptr;
    dui::COptionUI* m_windowed = nullptr;
    dui::COptionUI* m_fullScreen = nullptr;
};
