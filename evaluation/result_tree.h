#pragma once
// The results page of the setup wizard: what a process read from the calibrator's
// archive measured and how each point was judged, as a tree of plain text lines grouped
// by channel and point, with a conclusion for the whole process. The widget only shows it.

#include <QString>
#include <cstdint>
#include <vector>

class TAdditionalParameterEntry;
class TCalibrator;

struct TResultTreeNode {
    QString Text;                           // a heading, or "label: value"
    std::vector<TResultTreeNode> Children;

    TResultTreeNode& Add(const QString& text);
    // The first child whose text starts with `prefix`, or nullptr.
    const TResultTreeNode* Child(const QString& prefix) const;
};

// Result code of a point as the tree keeps it, channel by channel: a channel starts
// passed; a failed point makes it failed unless it already is failed or not determined;
// a point without a permissible value or with an error makes it not determined.
enum TTreeResultCode : uint8_t { TreeFailed = 0, TreePassed = 1, TreeUndetermined = 255 };

struct TResultTree {
    TResultTreeNode Root;
    bool Expanded = false;                  // the widget expands every node
    std::vector<uint8_t> ResultCodes;       // the channel's code after each point shown

    void Clear();
};

struct TResultTreeOptions {
    // The wizard's tick box "Изменить дополнительные параметры": a kind-4 archive process
    // then asks for the inputs of every point whose reference is the generation channel.
    bool ChangeAdditionalParameters = false;
    TAdditionalParameterEntry* Entry = nullptr;
};

// Clears and rebuilds the tree from the process, marks it expanded and returns true.
// Returns false, leaving the tree partly built and not expanded, when the operator
// cancels the additional-parameter entry. Sets the process's ArchiveOpened mark when it
// comes from the archive; the channel's budget series and the points' ReferenceValue
// are written as by the evaluation.
bool BuildResultTree(TResultTree& tree, TCalibrator& process, const TResultTreeOptions& options = {});
