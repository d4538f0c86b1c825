// Every key and value of the registry and of the driver's settings store,
// taken as text so that a test compares what a run left against what it
// found, and names each entry that differs.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/Registry.h"
#include "platform/WideString.h"
#include "services/AUDFController.h"

namespace zq::test {

using Snapshot = std::map<std::string, std::string>;

// Every key and value of a registry key, as "path" and "path|name".
inline void CollectRegistry(HKEY key, const std::string& path, Snapshot& into)
{
    into[path] = "key";
    for (DWORD index = 0;; ++index) {
        WCHAR name[16384];
        DWORD length = 16384;
        DWORD type = 0;
        DWORD size = 0;
        if (RegEnumValueW(key, index, name, &length, nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
            break;
        std::vector<BYTE> data(size);
        length = 16384;
        if (RegEnumValueW(key, index, name, &length, nullptr, &type, data.data(), &size) != ERROR_SUCCESS)
            break;
        into[path + "|" + zq::WideToUtf8(std::u16string(name, length))] =
            std::to_string(type) + ":" + std::string(data.begin(), data.begin() + size);
    }
    for (DWORD index = 0;; ++index) {
        WCHAR name[256];
        DWORD length = 256;
        if (RegEnumKeyExW(key, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        const std::u16string sub(name, length);
        HKEY child = nullptr;
        if (RegOpenKeyExW(key, sub.c_str(), 0, KEY_READ, &child) != ERROR_SUCCESS)
            continue;
        CollectRegistry(child, path + "\\" + zq::WideToUtf8(sub), into);
        RegCloseKey(child);
    }
}

// The same for a key of the settings store.
inline void CollectStore(AUDF::CAUDFController& store, const std::u16string& path, Snapshot& into)
{
    HKEY key = nullptr;
    if (store.OpenKey(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return;
    into["store " + zq::WideToUtf8(path)] = "key";
    std::vector<std::u16string> children;
    for (DWORD index = 0;; ++index) {
        WCHAR name[512];
        DWORD length = 512;
        DWORD type = 0;
        BYTE data[4096];
        DWORD size = sizeof data;
        if (store.EnumValue(key, index, name, &length, nullptr, &type, data, &size) != ERROR_SUCCESS)
            break;
        into["store " + zq::WideToUtf8(path) + "|" + zq::WideToUtf8(std::u16string(name, length))] =
            std::to_string(type) + ":" + std::string(reinterpret_cast<const char*>(data), size);
    }
    for (DWORD index = 0;; ++index) {
        WCHAR name[512];
        DWORD length = 512;
        if (store.EnumKey(key, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        children.emplace_back(name, length);
    }
    store.CloseKey(key);
    for (const std::u16string& child : children)
        CollectStore(store, path + u"\\" + child, into);
}

// The whole registry (every hive, with the printers and their data) and the
// whole settings store, read through `store`.
inline Snapshot RegistryAndStore(AUDF::CAUDFController& store)
{
    Snapshot all;
    CollectRegistry(HKEY_LOCAL_MACHINE, "HKLM", all);
    CollectRegistry(HKEY_USERS, "HKU", all);
    CollectStore(store, u"SOFTWARE", all);
    return all;
}

// What differs between two snapshots, one entry a line.
inline std::string Differences(const Snapshot& before, const Snapshot& after)
{
    std::string text;
    for (const auto& [name, value] : before) {
        const auto it = after.find(name);
        if (it == after.end())
            text += "gone: " + name + "\n";
        else if (it->second != value)
            text += "changed: " + name + "\n";
    }
    for (const auto& entry : after)
        if (!before.count(entry.first))
            text += "new: " + entry.first + "\n";
    return text;
}

} // namespace zq::test
