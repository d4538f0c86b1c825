/*
 * Chooses between a style XML and its compiled image, loads one of them into a handler and answers
 * the section queries from it. Load finds the paths, compares the versions, then either reads the
 * image or parses the XML and writes a new image from it. The queries forward to the handler in
 * style_ and return 0 while there is none.
 */
#include "settings/USTInfo.h"

#include "platform/FileApi.h"
#include "services/PrinterDataHelpers.h"
#include "services/QueueGuid.h"
#include "services/ZQDirCtrl.h"
#include "services/ZQFileCtrl.h"
#include "settings/CustomVersion.h"
#include "settings/ModelFileProbe.h"
#include "settings/USTInfoBinHandler.h"
#include "settings/USTInfoXmlHandler.h"

namespace UICore {

namespace {

constexpr DWORD kPathCapacity = 384;
constexpr DWORD kQueueNameCapacity = kQueueGuidCapacity;

// Compiles the parsed XML in memory and saves it as the image. No failure is reported: Load goes
// on with the XML it already holds, so the only cost is that a later Load may have to build again.
void WriteImage(CUSTInfoXmlHandler& xml, IFilePath* paths, FileUtil::FilePathId imageId, LPCWSTR queueName,
                LPCWSTR imagePath)
{
    WCHAR folder[kPathCapacity] = {};
    // GetFolder serves only as a test here; its text is not used afterwards.
    if (imagePath[0] == 0 || !paths->GetFolder(imageId, folder, kPathCapacity, queueName))
        return;
    CZQDirCtrl().CreateDirectoryAsConsoleUser(imagePath); // takes the folder part of the path
    CUSTInfoBinHandler compiled;
    if (compiled.BuildFromXml(&xml) == S_OK)
        compiled.SaveFile(imagePath);
}

} // namespace

// com_ is declared after style_ and would be destroyed first, so the handler is let go here while
// com_ still exists.
CUSTInfo::~CUSTInfo() { style_.reset(); }

int CUSTInfo::Load(HANDLE printer, IFilePath* paths, IUSTInfoHandler** source, FileUtil::FilePathId xmlId,
                   FileUtil::FilePathId fallbackXmlId, FileUtil::FilePathId imageId)
{
    if (source != nullptr)
        *source = nullptr;
    if (paths == nullptr)
        return 0;
    WCHAR queueBuffer[kQueueNameCapacity] = {};
    LPCWSTR queueName = nullptr;
    // Without a readable queue GUID queueName stays null, and the lookups below are not tied to a
    // queue.
    if (printer && paths->IsLocationModeNot1() && ReadQueueGuid(printer, queueBuffer, kQueueNameCapacity))
        queueName = queueBuffer;

    WCHAR imagePath[kPathCapacity] = {};
    WCHAR xmlPath[kPathCapacity] = {};
    CZQFileCtrl image;
    CZQFileCtrl xml;
    const bool imageOpen = paths->GetPath(imageId, imagePath, kPathCapacity, queueName) &&
                           OpenNonEmpty(image, imagePath);
    bool xmlOpen = paths->GetPath(xmlId, xmlPath, kPathCapacity, queueName) && OpenNonEmpty(xml, xmlPath);
    // Only the XML is tried again without the queue name; the image is not.
    if (!xmlOpen && queueName != nullptr)
        xmlOpen = paths->GetPath(xmlId, xmlPath, kPathCapacity, nullptr) && OpenNonEmpty(xml, xmlPath);
    // Taken before the fallback is tried, so the fallback's version is not read. It would not
    // matter: with no image the rebuild is certain.
    bool versionCheck = xmlOpen;
    if (!imageOpen && !xmlOpen) {
        if (!paths->GetPath(fallbackXmlId, xmlPath, kPathCapacity, nullptr) || !OpenNonEmpty(xml, xmlPath, false))
            return 0;
        xmlOpen = true;
    }
    DWORD xmlVersion = 0;
    DWORD imageVersion = 0;
    const bool xmlVersionRead = versionCheck && ReadVersion(xml, kCustomVersionFormatXml, &xmlVersion);
    const bool imageVersionRead = imageOpen && ReadVersion(image, kCustomVersionFormatImage, &imageVersion);
    // Image 3 with XML 5 rebuilds; image 5 with XML 5 or 3 is used as it is. If either version
    // cannot be read, an open image is kept.
    rebuild_ = !imageOpen || (xmlOpen && xmlVersionRead && imageVersionRead && imageVersion < xmlVersion);
    // Both files are closed before their paths are used again to load, delete or rewrite them.
    image.Close();
    xml.Close();
    style_.reset();

    if (!rebuild_) {
        auto compiled = std::make_unique<CUSTInfoBinHandler>();
        // A damaged image (its checksum fails) is not read, as one cut short.
        if (compiled->LoadFile(imagePath, ModelLoadFlags::CacheImage) == S_OK) {
            style_ = std::move(compiled);
        } else {
            // The image is only a copy of the XML: it is dropped and compiled
            // again now, so that this very command finds its dialogs.
            DeleteFileW(imagePath);
            rebuild_ = true;
            // When only the image was found, xmlPath has no opened file behind it, so the fallback
            // XML is looked up now.
            if (!xmlOpen &&
                (!paths->GetPath(fallbackXmlId, xmlPath, kPathCapacity, nullptr) || !OpenNonEmpty(xml, xmlPath, false)))
                return 0;
            xml.Close();
        }
    }
    if (rebuild_) {
        if (!com_.Initialise())
            return 0;
        auto document = std::make_unique<CUSTInfoXmlHandler>();
        if (document->LoadFile(xmlPath) != S_OK)
            return 0;
        // The image is written before the move, which leaves document null.
        WriteImage(*document, paths, imageId, queueName, imagePath);
        style_ = std::move(document);
    }
    if (source != nullptr)
        *source = style_.get();
    return 1;
}

int CUSTInfo::GetDocumentSheetsInfo(NodeList* list) { return style_ ? style_->GetDocumentSheetsInfo(list) : 0; }

int CUSTInfo::GetDeviceSheetsInfo(NodeList* list) { return style_ ? style_->GetDeviceSheetsInfo(list) : 0; }

int CUSTInfo::GetDialogInfo(NodeList* list) { return style_ ? style_->GetDialogInfo(list) : 0; }

int CUSTInfo::GetMessageInfo(NodeList* list) { return style_ ? style_->GetMessageInfo(list) : 0; }

} // namespace UICore
