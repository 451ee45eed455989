#include "ui/SettingDialog.h"

#include <algorithm>
#include <tuple>

#include "launcher/LauncherControl.h"
#include "ui/toolkit/CComboUI.h"
#include "ui/toolkit/COptionUI.h"

// Passes true, so the dialog deletes itself once its window closes; the launcher reference must
// outlive it.
SettingDialog::SettingDialog(LauncherControl& launcher)
    : dui::DuiDialog(true), m_launcher(launcher) {}

// Works in two passes. First, modes below 1024×768 are dropped and repeats of the same depth and
// size removed, and the rest are sorted descending by width, height, depth and refresh rate. Then
// only sizes wider than 1024 are kept, each once. Example: 1920×1080 at 32 and at 16 bits both
// survive the first pass but give one 1920×1080 entry; 1024×768 never appears.
std::vector<SettingDialog::Resolution> SettingDialog::Resolutions(
    std::vector<platform::DisplayMode> modes) {
    std::vector<platform::DisplayMode> kept;
    for (const auto& m : modes) {
        if (m.width < 1024 || m.height < 768)
            continue;
        bool seen = std::any_of(kept.begin(), kept.end(), [&](const platform::DisplayMode& k) {
            return k.bitsPerPixel == m.bitsPerPixel && k.width == m.width && k.height == m.height;
        });
        if (!seen)
            kept.push_back(m);
    }
    std::sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) {
        return std::tie(b.width, b.height, b.bitsPerPixel, b.refreshRate) <
               std::tie(a.width, a.height, a.bitsPerPixel, a.refreshRate);
    });
    std::vector<Resolution> sizes;
    for (const auto& m : kept) {
        if (m.width <= 1024 || m.height < 600)
            continue;
        Resolution size(static_cast<uint32_t>(m.width), static_cast<uint32_t>(m.height));
        if (std::find(sizes.begin(), sizes.end(), size) == sizes.end())
            sizes.push_back(size);
    }
    return sizes;
}

void SettingDialog::InitWindow() {
    CenterWindow();
    // OK writes the choices and then closes with result 1; Cancel closes with 2 and writes
    // nothing.
    BindClick(QStringLiteral("ButtonOK"), [this](dui::TNotifyUI&) {
        Apply();
        Close(1);
    });
    BindClick(QStringLiteral("ButtonCancel"), [this](dui::TNotifyUI&) { Close(2); });
    // Label texts are set here over whatever the skin gives; a label the skin lacks is skipped.
    const std::pair<const char*, const char16_t*> labels[] = {
        {"label_net", u"網絡"}, {"label_window", u"窗口模式"}, {"label_resolution", u"分辨率"}};
    for (const auto& [name, text] : labels) {
        if (auto* label = FindRequired<dui::CLabelUI>(QString::fromLatin1(name)))
            label->SetText(QString::fromUtf16(text));
    }
    m_sizeBox = FindRequired<dui::CComboUI>(QStringLiteral("windowsize"));
    m_firstEntry = FindRequired<dui::COptionUI>(QStringLiteral("dx_btn"));
    m_secondEntry = FindRequired<dui::COptionUI>(QStringLiteral("wt_btn"));
    m_windowed = FindRequired<dui::COptionUI>(QStringLiteral("window_style"));
    m_fullScreen = FindRequired<dui::COptionUI>(QStringLiteral("screen_style"));

    // A true entry type selects the second entry option, false the first; a missing control leaves
    // the pair unselected.
    dui::COptionUI* entry = m_launcher.GetEntryType() ? m_secondEntry : m_firstEntry;
    if (entry)
        entry->Selected(true, false);
    int32_t width = 0, height = 0;
    // GetVideo fills the saved width and height; its result picks windowed when true, full screen
    // when false.
    dui::COptionUI* mode = m_launcher.GetVideo(width, height) ? m_windowed : m_fullScreen;
    if (mode)
        mode->Selected(true, false);

    // Combo items keep the vector's order and carry their index as tag, so Apply can index
    // m_resolutions with the current selection. The saved size is preselected if offered,
    // otherwise the first and largest.
    m_resolutions = Resolutions(platform::display().modes());
    int chosen = -1;
    for (size_t i = 0; i < m_resolutions.size(); ++i) {
        auto [w, h] = m_resolutions[i];
        if (m_sizeBox)
            m_sizeBox->AddItem(QStringLiteral("%1 × %2").arg(w).arg(h), static_cast<qint64>(i));
        if (chosen < 0 && static_cast<int32_t>(w) == width && static_cast<int32_t>(h) == height)
            chosen = static_cast<int>(i);
    }
    if (m_sizeBox && !m_resolutions.empty())
        m_sizeBox->SelectItem(chosen < 0 ? 0 : chosen);
}

void SettingDialog::Apply() {
    // With no valid selection the video settings are left untouched, but the entry switch is still
    // saved.
    int index = m_sizeBox ? m_sizeBox->GetCurSel() : -1;
    if (index >= 0 && static_cast<size_t>(index) < m_resolutions.size()) {
        auto [w, h] = m_resolutions[static_cast<size_t>(index)];
        m_launcher.SetVideo(static_cast<int32_t>(w), static_cast<int32_t>(h),
                            m_windowed && m_windowed->IsSelected());
    }
    m_launcher.saveSwitch(m_secondEntry && m_secondEntry->IsSelected());
}
