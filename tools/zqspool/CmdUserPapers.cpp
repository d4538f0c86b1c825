// user-papers: the user paper sizes a new data manager of a printer loads, one
// a line: id, name, width x length in tenths of a millimetre and the kind
// (user or administrator). The users' sizes are those of the driver's user
// data file, which every user of the driver shares; the administrator's are
// the printer's. It changes nothing on disk, a damaged user data file included.
#include <cstdio>
#include <memory>
#include <string>

#include "settings/UICore.h"
#include "tools/zqspool/Command.h"
#include "tools/zqspool/PrinterUI.h"
#include "ui/framework/DataManagerUIView.h"
#include "ui/pages/UserPaperSizeStore.h"

namespace {

using namespace zq::spool;
using namespace UIProc::UserPaper;
using UICore::CNodeDataAccessor;

constexpr const char* kUserPapersWhat = "user-papers";
constexpr DWORD kUserMadeList = 1;

LONG AttributeOr(UICore::CUICore& engine, const CNodeDataAccessor& element, short attribute, LONG fallback)
{
    LONG value = 0;
    return engine.GetAttribute(element, attribute, &value) == S_OK ? value : fallback;
}

std::string NameOf(UICore::CUICore& engine, DWORD id)
{
    const UICore::CCoreBaseInfo* element = engine.FindElementNode(kPaperFid, id);
    const UICore::CCoreBaseInfo* name = element ? element->FirstChildOfKind(UICore::NodeKind::Name) : nullptr;
    return name ? Narrow(name->TextContent()) : std::string();
}

int RunUserPapers(const Args& args)
{
    if (args.size() != 1 || args[0].rfind("--", 0) == 0)
        return Fail(kUserPapersWhat, CommandUsage(kUserPapersWhat));
    // Only a listing: a missing user data file is not made, and a damaged one
    // stays where it is, for the driver to keep aside when it next loads it
    // to change something.
    OnlyReadUserData();
    std::string reason;
    PrinterHandle printer = OpenPrinterForUse(args[0], reason);
    if (!printer)
        return Fail(kUserPapersWhat, reason);
    std::unique_ptr<UIProc::CDataManagerUIView> data = OpenUIDataManager(printer.get(), reason);
    if (!data)
        return Fail(kUserPapersWhat, reason);
    UICore::CUICore* engine = data->GetUICore();
    if (!engine)
        return Fail(kUserPapersWhat, args[0] + ": the printer's settings cannot be loaded");
    if (!engine->HasFunction(kPaperFid))
        return Fail(kUserPapersWhat, args[0] + ": the printer's model has no paper sizes");
    UICore::AccessorList sizes;
    engine->GetElementList(kPaperFid, &sizes, kUserMadeList);
    if (sizes.empty())
        std::printf("no user paper sizes on %s: the driver's user data file, which every user of the driver "
                    "shares, and the printer's administrator sizes hold none\n",
                    args[0].c_str());
    for (const CNodeDataAccessor& size : sizes) {
        const bool admin = AttributeOr(*engine, size, Attr::AdminLock, 0) == 1;
        std::printf(
            "%lu \"%s\" %ld x %ld %s\n", static_cast<unsigned long>(size.id2), NameOf(*engine, size.id2).c_str(),
            static_cast<long>(AttributeOr(*engine, size, Attr::PaperWidth, 0)),
            static_cast<long>(AttributeOr(*engine, size, Attr::PaperLength, 0)), admin ? "administrator" : "user");
    }
    return 0;
}

const GroupRegistrar kUserPapersGroup("user-papers",
                                      {
                                          {"user-papers", "user-papers PRINTER",
                                           "lists the user paper sizes of the printer (those every user of its "
                                           "driver shares, and the administrator's): id, name, width x length "
                                           "(0.1 mm), kind",
                                           RunUserPapers},
                                      });

} // namespace
