#pragma once

#include "ui/DialogBase.h"

namespace dui {

// A launcher dialog whose layout and images come from the program's skin archive (the
// embedded one, or "skin.zip" beside the program).
class DuiDialog : public DialogBase {
public:
    explicit DuiDialog(bool autoDelete) : DialogBase(autoDelete) {}
};

}  // namespace dui
