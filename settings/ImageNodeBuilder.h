// Turns records of a compiled model image into settings-model nodes: either
// the whole subtree at once, or a node that reads its attributes and its
// content from its record on first use (a model load builds thousands of
// nodes, most of which nobody reads before the model is freed again).
#pragma once

#include <memory>

#include "platform/WinTypes.h"
#include "settings/ModelImageTables.h"

namespace UICore {

class CCoreBaseInfo;

class ImageNodeBuilder {
public:
    // The tables must stay held by the shared pointer while the builder runs;
    // nodes filled on first use share it.
    ImageNodeBuilder(const std::shared_ptr<const ModelImageTables>& tables, DWORD loadOptions);

    // The node and its subtree now: 1 filled, 0 when a record cannot be read
    // (the node keeps what it got so far).
    int Build(CCoreBaseInfo* node, WORD index) const;
    // The node's kind and name now; its attributes, content and children on
    // first use. False when the record is no element (the node stays as it is).
    bool BuildOnDemand(CCoreBaseInfo* node, WORD index) const;

    // Called by a pending node, once per stage.
    static bool FillAttributes(CCoreBaseInfo& node);
    static void FillContent(CCoreBaseInfo& node);

private:
    bool SetIdentity(CCoreBaseInfo& node, const SModelImageNode& record) const;
    bool SetAttributes(CCoreBaseInfo& node, WORD index) const;
    bool SetContent(CCoreBaseInfo& node, WORD index, const SModelImageNode& record, bool onDemand) const;
    bool BuildChildren(CCoreBaseInfo& node, const SModelImageNode& record, bool onDemand) const;
    bool SkipsChild(const SModelImageNode& child, bool underFunction) const;

    const std::shared_ptr<const ModelImageTables>& shared_;
    const ModelImageTables& tables_;
    DWORD loadOptions_;
};

} // namespace UICore
