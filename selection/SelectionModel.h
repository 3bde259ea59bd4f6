#pragma once
// The selection model: the tree of the current selection, the stored selections, and
// the texts the host receives. It needs no widget; the editor form owns one model,
// shows its node table in the property grid and its selection list in the list grid,
// and calls it for every command.
//
// The node table is an in-memory table with a tree view (key ID, parent Parent). Its
// posting rule numbers every new node: the largest ID present plus 1.

#include "selection/FieldList.h"
#include "selection/SelectionWords.h"

#include "basis/HostParams.h"

#include "platform/dataset/MemTable.h"
#include "platform/dataset/MemTableTree.h"
#include "platform/fbclient/SqlText.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

struct NodeCondition;
struct TReadCondition;
namespace ds {
class DataSource;
class FunctionDataLink;
} // namespace ds

class TSelectionModel {
public:
    // Reads the editor's words through TextById and creates the three tables; the
    // call's parameters are the ones the host passed to this dialog.
    explicit TSelectionModel(THostParams hostParams = {});
    ~TSelectionModel();
    TSelectionModel(const TSelectionModel&) = delete;
    TSelectionModel& operator=(const TSelectionModel&) = delete;

    // --- tables ------------------------------------------------------------------
    // The tree of the current selection, open, tree view active.
    ds::MemTable& NodeTable() { return *nodes_; }
    const ds::MemTable& NodeTable() const { return *nodes_; }
    // TA_Selektion: the stored selections, open.
    ds::MemTable& SelectionList() { return *selections_; }
    // The current stored selection has changes not saved yet (edit or insert state).
    bool CurrentSelectionChanged() const;
    // TA_tmp: scratch table between the tree and a DEFINITION text.
    ds::MemTable& ScratchTable() { return *scratch_; }

    // --- members of the editor -----------------------------------------------------
    const THostParams& HostParams() const { return hostParams_; }
    QString SelectionFile; // path of the selection file in use
    int SettingsGroupId = 0;
    int ConditionGroupId = 0;
    int SortGroupId = 0;
    int SettingsKey = 0;
    int NextConditionKey = 0;
    int NextSortKey = 0;
    bool SavingQuietly = false;
    TFieldList FieldList;
    TSelectionWords Words;

    // Called after a file replaced FieldList (the editor rebuilds its field box).
    std::function<void()> OnFieldListChanged;
    // Called after a stored selection was displayed, with the stamp caption.
    std::function<void(const QString& stampCaption)> OnSelectionDisplayed;
    // Called when the current selection's stamp changed without a display (saved,
    // created, or the list emptied by a failed load).
    std::function<void(const QString& stampCaption)> OnStampChanged;

    // --- change notices ---------------------------------------------------------------
    // The tree or the current node changed: a node was added, removed, moved or given
    // another value (also while it is being edited), the tree was replaced, the field
    // list changed, or the cursor went to another node. The node table cannot tell a
    // refresh after a run of reads from a change, so a notice may also come then; none
    // is ever missed. Listeners compare what they read.
    ds::Event<> Changed;

    // --- the tree ------------------------------------------------------------------
    // Appends a node (Visible "V") and posts it; the posting rule replaces `id`. The
    // cursor stays on the new node, whose ID the caller reads back.
    void AddNode(int id, int parent, const QString& bezeichnung, const QString& feldname, const QString& wert,
                 const QString& readonlyFlag);
    // Empties the node table and adds the three group nodes, keyed with the counters'
    // current values; then NextConditionKey 2000, SettingsKey the sort group's ID + 1,
    // NextSortKey 1000.
    void NewTree();
    // The group IDs and counters that hold for a tree read from a selection file.
    void UseStoredTreeNumbers();
    // Rewrites every condition label's AND/OR prefix after a change of the tree's shape.
    void ApplyPrefixes();
    // Replaces every node below the condition group by the conditions read from an SQL
    // text (each list the alternatives below its node), keyed and prefixed as the
    // editor adds them, in tree order. Nothing is marked; the caller records the change.
    void ReplaceConditions(const std::vector<TReadCondition>& conditions);
    // Membership of a shown row (1 for the first): with `deep`, the row's node or one
    // of its ancestors has the ID; without, its parent has it (a top-level node: itself).
    bool IsInGroup(int row, int id, bool deep) const;
    // The node with that ID; 0 when there is none.
    ds::Bookmark FindNodeById(int id) const;
    // Moves the cursor to a shown node; false when it is not shown.
    bool GotoNode(ds::Bookmark node);
    int NodeId(ds::Bookmark node) const;
    // A node's field as text; empty for a missing node or field.
    QString NodeText(ds::Bookmark node, const QString& field) const;

    // The node table's dataset text, the grid's text image; refreshed after a tree was
    // built or displayed.
    const QString& Fielddefs() const { return fielddefs_; }
    void RefreshTextImage();
    // Replaces the nodes by a text image (the grid's designer hands one back). The
    // image keeps its IDs: the posting rule does not number rows read from it.
    void SetFielddefs(const QString& image);

    // Throws Exception naming the nodes whose parents form a cycle (a node that is its
    // own parent, nodes that are each other's) or whose parent is no node: the tree
    // cannot show them below any group, and a condition left out would widen what the
    // selection selects.
    void CheckParentLinks() const;

    // --- SQL and readable texts ----------------------------------------------------------
    // The condition after WHERE, and its description; empty without conditions. They
    // leave the cursor on the condition group. BuildWhere throws Exception when a
    // field reference or operator of the tree is not plain SQL.
    QString BuildWhere();
    QString BuildWhereText();
    // BuildWhere as SQL text, to run it; the cursor stays where it is (so do the
    // two below), so that counting while the user edits moves no row of the grid.
    SqlText BuildWhereSql();
    // The condition of the group a condition node belongs to: its ancestors' conditions
    // AND-ed with the alternatives of its parent (the whole condition for a node right
    // below the condition group); empty for a node outside the condition group.
    SqlText BuildGroupWhereSql(int nodeId);
    // The condition OK returns: the host's FilterSQL while the default filter is "JA"
    // (Exception when it is no closed condition), else BuildWhereSql.
    SqlText ReturnedWhereSql();
    // Whether OK returns the host's own texts (the default-filter node reads "JA").
    bool UsesHostFilter() const;
    // A condition node's label, field and value, read once for all that use them.
    NodeCondition ReadCondition(ds::Bookmark node) const;
    // The SQL fragment of one condition node, without the NICHT of the node.
    SqlText ConditionSql(ds::Bookmark node) const;
    // Whether a condition node negates itself together with its subtree (NICHT).
    bool NegatesNode(ds::Bookmark node) const;
    // The sort list after ORDER BY, and its description; cursor on the sort group.
    QString BuildOrder();
    QString BuildOrderText();
    SqlText BuildOrderSql();
    // The sort list OK returns: the host's OrderSQL while the default filter is "JA".
    SqlText ReturnedOrderSql();

    // --- selection files ----------------------------------------------------------------
    // SaveSelectionsXml and LoadSelectionsXml with this model's field list.
    QString SaveSelectionsXml(const QString& fileName, const QString& tableName, ds::DataSet& data);
    bool LoadSelectionsXml(const QString& fileName, const QString& text, ds::DataSet& data);

    // --- stored selections ------------------------------------------------------------------
    // Reads SelectionFile into the selection list. Without a readable file the list gets
    // the one selection "Alle Adressen" with a new tree. True when the file was read.
    bool OpenSelectionFile();
    // Shows the current stored selection's tree (when it has a DEFINITION) with the host
    // values, and returns the stamp caption "Geändert: date (user)".
    QString DisplayCurrentSelection();
    // "Geändert: date (user)" of the current stored selection.
    QString CurrentStamp() const;
    // Puts the host's values into the settings nodes and, with Filter and FilterSQL,
    // adds the default-filter node pair. Nothing is posted.
    void ApplyHostValues();
    // Saves the tree into the current selection record (edit or insert state): asks
    // first unless SavingQuietly; Nein aborts the post (EAbort).
    void SaveCurrentSelection();
    // Writes the whole selection list to SelectionFile, whole or not at all. A file that
    // existed but could not be read when it was opened is first copied beside itself
    // (".unlesbar-" and the date), and a message names the copy.
    void WriteSelectionFile();
    // How often the selection file has been written by this model.
    int FileWrites() const { return fileWrites_; }
    // The last write of the selection file failed: the list in memory is ahead of it.
    bool FileWriteFailed() const { return writeFailed_; }
    // base_n with the first n that no stored selection has (names compared without
    // regard to case); the base is cut so that the whole name fits the name field.
    QString UniqueSelectionName(const QString& name) const;
    // The insert command of the selection list: save or drop pending changes, then a
    // copy of the current selection or a new one. `caption` titles the questions.
    void NewSelection(const QString& caption);
    // The change handlers of the selection list.
    void AttachListHandlers();
    void DetachListHandlers();
    bool ListHandlersAttached() const { return !handlers_.empty(); }
    // Replaces the selection list by another file's selections; on success displays the
    // first one and attaches the handlers again, else they stay detached and the tree
    // is emptied with the list, so that nothing of the selection before is left.
    bool LoadOtherSelectionFile(const QString& path);

    // --- result -------------------------------------------------------------------------------
    // The text that OK returns: ModalResult, the selection's name, the settings, and the
    // condition and sort texts (the host's own ones while the default filter is "JA").
    QString ConfirmedResult();

private:
    ds::MemTableTree& Tree() { return nodes_->Tree(); }
    const ds::MemTableTree& Tree() const { return nodes_->Tree(); }
    void InstallPostingRule();
    void WatchNodes();
    // Finds the sort group, moves the cursor onto it and returns its entries; a group
    // with a button style holds a single field in its own value.
    std::vector<ds::Bookmark> EnterSortGroup(ds::Bookmark& group, bool& singleField);
    void NumberNewNode();
    ds::Bookmark SettingsGroupNode() const;
    // The nodes from after the settings group up to the condition group, tree order.
    std::vector<ds::Bookmark> SettingsRange() const;
    void ReplaceNodesBy(ds::MemTable& source);
    void CollapseSettings();
    void SetNodeValue(ds::Bookmark node, const QString& field, const QString& value);
    void AddDefaultFilterNodes(const QString& filterText);
    void FillScratchFromTree();
    QString CurrentSelectionName() const;
    void WriteListWithoutRedisplay();

    THostParams hostParams_;
    std::unique_ptr<ds::MemTable> nodes_;
    // Follow the node table for the change notices.
    std::unique_ptr<ds::DataSource> nodeSource_;
    std::unique_ptr<ds::FunctionDataLink> nodeWatch_;
    std::unique_ptr<ds::MemTable> selections_;
    std::unique_ptr<ds::MemTable> scratch_;
    QString fielddefs_;
    QString unreadableFile_; // the selection file that existed but could not be read
    int fileWrites_ = 0;
    bool writeFailed_ = false;
    bool loadingImage_ = false;
    bool writingList_ = false;

    struct Handler {
        ds::Event<ds::DataSet&>* event;
        ds::HandlerId id;
    };
    std::vector<Handler> handlers_;
};
