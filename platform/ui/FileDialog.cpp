// The file-open and save dialogs: the queued answer of a test or tool stands
// for the user's choice; a choice the real dialog would not let through (a
// missing file where one must exist) counts as cancelled.
#include "platform/ui/CommDlg.h"
#include "platform/ui/UiDriver.h"

#include "platform/FileApi.h"
#include "platform/ui/AnswerQueue.h"

#include <cstddef>
#include <mutex>
#include <string>

namespace zq::ui {
namespace {

using FileQueue = detail::AnswerQueue<FileDialogRecord>;

struct FileDialogs {
    std::mutex lock; // one dialog at a time, and its extended error
    FileQueue open;
    FileQueue save;
    DWORD lastError = 0;
};

FileDialogs& TheFileDialogs()
{
    static FileDialogs* d = new FileDialogs;
    return *d;
}

std::u16string TextOrEmpty(LPCWSTR text) { return text ? std::u16string(text) : std::u16string(); }

// The strings of a list ended by an empty string.
std::vector<std::u16string> FilterStrings(LPCWSTR filter)
{
    std::vector<std::u16string> strings;
    for (LPCWSTR p = filter; p && *p;) {
        std::u16string one(p);
        p += one.size() + 1;
        strings.push_back(std::move(one));
    }
    return strings;
}

std::size_t NameOffset(const std::u16string& path)
{
    const std::size_t slash = path.find_last_of(u"\\/");
    return slash == std::u16string::npos ? 0 : slash + 1;
}

bool IsDirectory(const std::u16string& path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool IsFile(const std::u16string& path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// Whether the real dialog would have let the user end with this path.
bool Acceptable(const std::u16string& path, DWORD flags)
{
    if (path.empty())
        return false;
    if ((flags & OFN_FILEMUSTEXIST) && !IsFile(path))
        return false;
    const std::size_t offset = NameOffset(path);
    if ((flags & OFN_PATHMUSTEXIST) && offset > 0 && !IsDirectory(path.substr(0, offset - 1)))
        return false;
    return true;
}

// Whether the user lets the save go over the existing file: the question the
// real dialog asks, in a message box that takes the next queued answer (no
// answer keeps the file).
bool AgreesToReplace(const OPENFILENAMEW& ofn, const std::u16string& path)
{
    if (!(ofn.Flags & OFN_OVERWRITEPROMPT) || !IsFile(path))
        return true;
    const std::u16string question = path + u" already exists. Do you want to replace it?";
    return MessageBoxW(ofn.hwndOwner, question.c_str(), u"Confirm Save As", MB_YESNO | MB_ICONWARNING) == IDYES;
}

// Writes the chosen path into the caller's buffers; false (with the
// extended error) when the file buffer is too small.
bool WriteChoice(OPENFILENAMEW& ofn, const std::u16string& path, DWORD& error)
{
    if (path.size() + 1 > ofn.nMaxFile) {
        if (ofn.nMaxFile >= 2)
            *reinterpret_cast<WORD*>(ofn.lpstrFile) = static_cast<WORD>(path.size() + 1);
        error = FNERR_BUFFERTOOSMALL;
        return false;
    }
    path.copy(ofn.lpstrFile, path.size());
    ofn.lpstrFile[path.size()] = 0;
    const std::size_t offset = NameOffset(path);
    const std::size_t dot = path.find_last_of(u'.');
    ofn.nFileOffset = static_cast<WORD>(offset);
    ofn.nFileExtension = static_cast<WORD>(dot == std::u16string::npos || dot < offset ? path.size() : dot + 1);
    if (ofn.lpstrFileTitle && ofn.nMaxFileTitle > 0) {
        const std::u16string name = path.substr(offset, ofn.nMaxFileTitle - 1);
        name.copy(ofn.lpstrFileTitle, name.size());
        ofn.lpstrFileTitle[name.size()] = 0;
    }
    return true;
}

} // namespace

void QueueFileAnswer(std::u16string path) { TheFileDialogs().open.Queue(std::move(path)); }

const std::vector<FileDialogRecord>& ShownFileDialogs() { return TheFileDialogs().open.Shown(); }

void QueueSaveAnswer(std::u16string path) { TheFileDialogs().save.Queue(std::move(path)); }

const std::vector<FileDialogRecord>& ShownSaveDialogs() { return TheFileDialogs().save.Shown(); }

void ClearFileDialogs()
{
    std::lock_guard guard(TheFileDialogs().lock);
    TheFileDialogs().open.Clear();
    TheFileDialogs().save.Clear();
    TheFileDialogs().lastError = 0;
}

} // namespace zq::ui

namespace {

// The size of the structure before the fields of later systems.
constexpr DWORD kOpenFileNameOldSize = offsetof(OPENFILENAMEW, pvReserved);

std::u16string InitialName(const OPENFILENAMEW& ofn)
{
    std::u16string name;
    for (DWORD i = 0; i < ofn.nMaxFile && ofn.lpstrFile[i]; ++i)
        name.push_back(ofn.lpstrFile[i]);
    return name;
}

// The answer the user ends the dialog with: the first queued one the dialog
// lets through; a save the user would not let replace a file goes back to
// the dialog, which takes the next.
std::u16string ChosenAnswer(zq::ui::FileQueue& queue, const OPENFILENAMEW& ofn, bool saving)
{
    for (;;) {
        const std::u16string answer = queue.Take();
        if (!zq::ui::Acceptable(answer, ofn.Flags))
            return {};
        if (!saving || zq::ui::AgreesToReplace(ofn, answer))
            return answer;
    }
}

BOOL RunFileDialog(zq::ui::FileQueue zq::ui::FileDialogs::*kind, LPOPENFILENAMEW ofn)
{
    auto& d = zq::ui::TheFileDialogs();
    std::lock_guard guard(d.lock);
    d.lastError = 0;
    if (!ofn || (ofn->lStructSize != sizeof(OPENFILENAMEW) && ofn->lStructSize != kOpenFileNameOldSize)) {
        d.lastError = CDERR_STRUCTSIZE;
        return FALSE;
    }
    if (!ofn->lpstrFile || ofn->nMaxFile == 0) {
        d.lastError = CDERR_INITIALIZATION;
        return FALSE;
    }
    zq::ui::FileQueue& queue = d.*kind;
    std::u16string answer = ChosenAnswer(queue, *ofn, kind == &zq::ui::FileDialogs::save);
    zq::ui::FileDialogRecord shown{ofn->hwndOwner,
                                   zq::ui::TextOrEmpty(ofn->lpstrTitle),
                                   zq::ui::FilterStrings(ofn->lpstrFilter),
                                   ofn->nFilterIndex,
                                   ofn->Flags,
                                   zq::ui::TextOrEmpty(ofn->lpstrDefExt),
                                   answer,
                                   InitialName(*ofn)};
    // A choice that does not fit the caller's buffer is no choice.
    const bool chosen = !answer.empty() && zq::ui::WriteChoice(*ofn, answer, d.lastError);
    if (!chosen)
        shown.answer.clear();
    queue.Keep(std::move(shown));
    return chosen ? TRUE : FALSE;
}

} // namespace

BOOL GetOpenFileNameW(LPOPENFILENAMEW ofn) { return RunFileDialog(&zq::ui::FileDialogs::open, ofn); }

BOOL GetSaveFileNameW(LPOPENFILENAMEW ofn) { return RunFileDialog(&zq::ui::FileDialogs::save, ofn); }

DWORD CommDlgExtendedError()
{
    auto& d = zq::ui::TheFileDialogs();
    std::lock_guard guard(d.lock);
    return d.lastError;
}
