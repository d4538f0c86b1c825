// The head power-cleaning button: a maintenance button whose help is the
// sub-topic on models whose second flags word asks for it.
#pragma once

#include "ui/productline/IJPUtilButton.h"

namespace UIProc {

// The bit of the model's second flags word that selects the help sub-topic.
inline constexpr DWORD kHeadCleaningSubHelpBit = 0x1000000;
// 1 when the data manager's model has the bit.
int HasHeadCleaningSubHelp(class IUIDataManager* data);

class CButtonHeadPowerCleaning : public CIJPUtilButton {
public:
    using CIJPUtilButton::CIJPUtilButton;

    int UseSubHelpID() override { return HasHeadCleaningSubHelp(GetDataManager()); }
};

} // namespace UIProc
