// The stamp binding: keeps the stamp functions of the settings model (40 to 72
// for stamp slot 0, 411 to 440 for slot 1) and the items of the stamp records
// in step. The data manager's binding is attached to the engine and to the
// stamp managers and follows every change of a bound function; a converter's
// binding (converter mode) has no managers and moves single functions between
// the engine and a stamp record inside a private DEVMODE.
//
// The binding operations are defined in CoreStampCommon.cpp, the value
// conversions between the two forms in CoreStampValues.cpp.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <set>

#include "formats/CoreStamp.h"
#include "platform/WinTypes.h"
#include "stamp/StampData.h"
#include "stamp/StampDataValue.h"

namespace Stamp {
class CStampManager;
}

namespace ConvDev {

// Items that a conversion adds beside the converted value, by item number;
// written in ascending item order.
using PendingItems = std::map<int, Stamp::CStampDataValue>;
// The items a bulk transfer is limited to.
using ItemFilter = std::set<int>;

// Function ids the binding reads beside the stamp functions.
inline constexpr DWORD kColorModeFunction = 6;
inline constexpr DWORD kLanguageFunction = 114;
// The element of an id function that stands for an edited stamp.
inline constexpr DWORD kEditedStampEid = 9999;
inline constexpr int kStampSlots = 2;
inline constexpr std::size_t kBindingCapacity = 60;

class CCoreStampCommon : public ICoreStamp {
public:
    // converterMode 1 for a converter's binding, 0 for the data manager's.
    explicit CCoreStampCommon(DWORD converterMode);
    ~CCoreStampCommon() override;
    CCoreStampCommon(const CCoreStampCommon&) = delete;
    CCoreStampCommon& operator=(const CCoreStampCommon&) = delete;

    // Virtual slots, in slot order. Each answers 1 on success and 0 on failure.
    // The owner detaches the binding from the engine (SetCoreStamp(nullptr))
    // before it frees either.
    int Attach(UICore::CUICore* engine, Stamp::CStampManager* slot0, Stamp::CStampManager* slot1) override;
    int OnFunctionChanged(const Stamp::CStampDataValue& value, DWORD functionId, DWORD indirect) override;
    // A null record means the manager of the function's slot.
    virtual int PutValueToSettings(const Stamp::CStampDataValue& value, DWORD functionId, Stamp::IStampData* record,
                                   DWORD reset);
    virtual int PutValueToStamp(const Stamp::CStampDataValue& value, DWORD functionId, Stamp::IStampData* record);
    virtual int PushStampToSettings(Stamp::IStampData* record, int slot, const ItemFilter* filter);
    virtual int PullSettingsToStamp(Stamp::IStampData* record, DWORD useDefaults, int slot, const ItemFilter* filter);
    virtual int PushItemToSettings(Stamp::IStampData* record, DWORD functionId, DWORD reset);
    virtual int PullSettingToStamp(Stamp::IStampData* record, DWORD functionId, DWORD useDefaults);
    virtual int BuildItemMap();
    // pending given: settings to stamp; null: stamp to settings.
    virtual int ConvertValue(DWORD functionId, int item, Stamp::CStampDataValue& value, Stamp::IStampData* record,
                             PendingItems* pending);
    // Hooks a product line could replace; none does.
    virtual int ConfirmConversion(DWORD functionId, int item, PendingItems& pending,
                                  const Stamp::CStampDataValue& unconverted);
    virtual int BeginUpdate(DWORD flag);
    virtual int IsFunctionSkipped(int* skip, DWORD functionId, Stamp::IStampData* record, DWORD flag);
    virtual int EndUpdate(DWORD flag);

    // 0 for 40 to 72, 1 for 411 to 440, -1 otherwise.
    static int GetStampSlotOfFunction(DWORD functionId);
    // The item bound to the function, -1 when it is not bound.
    int GetItemOfFunction(DWORD functionId);

    // The current (or default) value of a bound function in its settings form;
    // none when it cannot be read.
    Stamp::CStampDataValue ReadSetting(DWORD functionId, DWORD useDefaults);
    int WriteSetting(const Stamp::CStampDataValue& value, DWORD functionId, Stamp::IStampData* record, DWORD reset);
    int ConvertSettingToItems(PendingItems& pending, const Stamp::CStampDataValue& value, DWORD functionId,
                              Stamp::IStampData* record);
    // The first element (raw order) whose red, green and blue attributes are
    // those of the colour (a COLORREF).
    int FindColorElement(DWORD* eid, DWORD functionId, DWORD colorRef);
    int MarkStampEdited(int* switched, int changedItem, int slot, Stamp::CStampManager* manager);
    int SyncColorWithColorMode(int* changed, int item, int slot, Stamp::CStampManager* manager, DWORD flag);

    // One pair of a value table: the stamp's value and the element id.
    struct ValuePair {
        LONG stampValue;
        LONG eid;
    };
    enum class Direction { ToStamp, ToSettings };
    template <std::size_t N>
    static Stamp::CStampDataValue MapValue(const ValuePair (&table)[N], const Stamp::CStampDataValue& value,
                                           LONG stampDefault, LONG settingsDefault, Direction direction)
    {
        return MapValueIn(table, N, value, stampDefault, settingsDefault, direction);
    }

    DWORD IsConverterMode() const { return converterMode_; }
    UICore::CUICore* Engine() const { return engine_; }

private:
    static Stamp::CStampDataValue MapValueIn(const ValuePair* table, std::size_t count,
                                             const Stamp::CStampDataValue& value, LONG stampDefault,
                                             LONG settingsDefault, Direction direction);
    void ClearItemMap();
    void AddBinding(DWORD functionId, int item);
    Stamp::CStampManager* ManagerOfSlot(int slot) const;
    bool HasTypedFunction(DWORD functionId, DWORD valueType) const;
    // Calls step(function id, item) for each table position of the slot, in
    // table order, that the skip test and the filter leave; 0 at the first
    // failure of either.
    int ForEachBinding(int slot, Stamp::IStampData* record, const ItemFilter* filter,
                       const std::function<int(DWORD, int)>& step);
    int ProcessSlot(const Stamp::CStampDataValue& value, DWORD functionId, int item, DWORD indirect, int slot,
                    Stamp::CStampManager& manager);
    int RefreshLanguage();
    int ReadCurrentEid(DWORD functionId, DWORD* eid) const;
    // The stamp type a Text or ImagePath conversion works under; false when
    // the type function cannot be read.
    bool StampTypeFor(int slot, const Stamp::IStampData& record, bool toStamp, LONG* type) const;
    int ConvertText(int slot, Stamp::CStampDataValue& value, const Stamp::IStampData& record, PendingItems* pending);
    int ConvertImagePath(int slot, Stamp::CStampDataValue& value, const Stamp::IStampData& record,
                         PendingItems* pending);
    int ConvertPosition(int slot, Stamp::CStampDataValue& value, const Stamp::IStampData& record,
                        PendingItems* pending);
    static void ConvertAngle(Stamp::CStampDataValue& value, bool toStamp);
    static void ConvertColor(int slot, Stamp::CStampDataValue& value, bool toStamp);
    Stamp::CStampDataValue ReadListSetting(DWORD functionId, DWORD useDefaults);
    Stamp::CStampDataValue ReadStringSetting(DWORD functionId, DWORD useDefaults);
    int WriteStringSetting(const Stamp::CStampDataValue& value, DWORD functionId, DWORD reset);
    // Tells the engine's own stamp binding of a resource id written into a
    // text function's node (0: removed); the result of its handling.
    int TellEngineListener(DWORD functionId, LONG resourceId);

    std::array<DWORD, kBindingCapacity> functions_{};
    std::array<int, kBindingCapacity> items_{};
    std::size_t bindingCount_ = 0;
    bool tableBuilt_ = false;
    DWORD converterMode_;
    UICore::CUICore* engine_ = nullptr;
    bool busy_ = false;
    std::array<Stamp::CStampManager*, kStampSlots> managers_{};
    // Per slot: 0 not yet asked, 1 element 9999 not offered, 2 offered.
    std::array<int, kStampSlots> editedIdOffered_{};
};

} // namespace ConvDev
