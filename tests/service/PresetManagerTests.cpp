/*
 * Tests the preset manager that each PluginProcessor owns. Every test runs in a scratch HOME, so
 * the preset folder lands under that HOME's documents folder. Tests create files and folders
 * there, build a processor, and check four things: the scanned presets and categories; category
 * deletion through the home trash; the delete confirmation and menu results; and how the preset
 * name and category in the state tree react to parameter edits and state loads. Building the
 * processor performs the first scan. Entries made after that appear only after a rescan, which
 * several tests use to tell whether a rescan ran.
 */
#include "processor/ParameterIds.h"
#include "processor/PluginProcessor.h"
#include "processor/StateBlock.h"
#include "../support/ProcessorState.h"
#include "../support/ScratchHome.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace
{
using Names = std::multiset<std::string>;

// The manager's expected preset folder, three child folders below the given documents folder; the
// path is only composed here and nothing is created.
juce::File presetFolderIn (const juce::File& documents)
{
    return documents.getChildFile ("Marrowfen").getChildFile ("Soothgage").getChildFile ("Presets");
}

// Creates empty files below root; a path ending in '/' is a folder. Paths are taken literally
// ("~Old/p.mrwf" is a folder "~Old" below root).
void createEntries (const juce::File& root, const juce::StringArray& paths)
{
    for (const auto& path : paths)
    {
        // The path is appended to root's absolute name, so a leading '~' or '..' in the relative
        // part is never at the start and stays a literal name.
        const auto entry = juce::File (root.getFullPathName() + "/" + path);
        // create() and createDirectory() also make missing parents, so "Bass/Old/y.mrwf" needs no
        // separate "Bass/" entry; a failing ASSERT returns from this helper only, with the path in
        // the message.
        ASSERT_TRUE (path.endsWithChar ('/') ? entry.createDirectory().wasOk() : entry.create().wasOk()) << path;
    }
}

std::vector<std::string> toVector (const juce::StringArray& names)
{
    // A std::vector lets EXPECT_EQ check the order as well as the names and print both sides on
    // failure.
    std::vector<std::string> result;
    for (const auto& name : names)
        result.push_back (name.toStdString());
    return result;
}

// Splits a listing into consecutive groups of the expected sizes and compares each as a set: the
// order inside one folder is the file system's, the order of the groups is the listing's own.
void expectGroups (const juce::StringArray& listing, const std::vector<Names>& groups)
{
    // The listing must hold exactly as many names as all groups together, e.g. groups of sizes 2
    // and 1 need 3 names; the ASSERT stops before indexing past the end.
    size_t total = 0;
    for (const auto& group : groups)
        total += group.size();

    ASSERT_EQ (static_cast<size_t> (listing.size()), total) << listing.joinIntoString (", ");

    // index runs across all groups: with sizes 2 and 1, names 0 and 1 form the first set and name
    // 2 the second.
    int index = 0;
    for (const auto& group : groups)
    {
        // A multiset keeps duplicates, so a name listed twice must also be expected twice.
        Names actual;
        for (size_t i = 0; i < group.size(); ++i)
            actual.insert (listing[index++].toStdString());

        EXPECT_EQ (actual, group) << listing.joinIntoString (", ");
    }
}

std::unique_ptr<juce::XmlElement> rootOf (const juce::MemoryBlock& block)
{
    // Parses a saved state block back into XML so tests can read its attributes; callers check for
    // null before using it.
    return StateBlock::read (block.getData(), static_cast<int> (block.getSize()));
}

// Moves a parameter to another value, as an edit or automation would.
void nudge (juce::AudioProcessorParameter& parameter)
{
    // Jumps to the far end of the range: 0.3 becomes 1.0, and 0.5 or 0.7 become 0.0. Each call
    // therefore changes the value, whatever it was.
    parameter.setValueNotifyingHost (parameter.getValue() < 0.5f ? 1.0f : 0.0f);
}

// Names a case of a table after its `name`, in the characters GoogleTest allows.
struct CaseName
{
    template <typename TestInfo>
    std::string operator() (const TestInfo& testInfo) const
    {
        // Every character that is not a letter or digit becomes '_', so "plain home" names the
        // case "plain_home".
        auto text = std::string (testInfo.param.name);
        for (auto& c : text)
            if (! juce::CharacterFunctions::isLetterOrDigit (c))
                c = '_';
        return text;
    }
};

// Every case starts with an empty HOME; the processor's manager then puts its folder here.
struct PresetHome
{
    ScratchHome home;
    // Members initialise in declaration order, so home, and with it the scratch HOME, exists
    // before this path is taken from it.
    const juce::File presets = presetFolderIn (home.folder.getChildFile ("Documents"));
};

// --- The preset folder --------------------------------------------------------------------------

struct FreshHomeCase
{
    const char* name;
    const char* userDirs; // the content of ~/.config/user-dirs.dirs, or nullptr for none
    const char* documents; // the documents folder the user's settings name, relative to HOME
};

// Each case gets its own PresetHome, so nothing from an earlier case is left in the folder.
class FreshHome : public testing::TestWithParam<FreshHomeCase>, protected PresetHome
{
};

TEST_P (FreshHome, GetsAnEmptyPresetFolderUnderTheDocumentsOfTheCurrentUser)
{
    const auto& c = GetParam();
    const auto documents = home.folder.getChildFile (c.documents);

    // Without a settings file the documents folder is not made here, so the manager has to create
    // the whole chain down to the preset folder.
    if (c.userDirs != nullptr)
    {
        ASSERT_TRUE (documents.createDirectory().wasOk());
        const auto settings = home.folder.getChildFile (".config/user-dirs.dirs");
        ASSERT_TRUE (settings.getParentDirectory().createDirectory().wasOk());
        // Writes the XDG settings file that moves the documents folder; its parent .config is
        // created just before.
        ASSERT_TRUE (settings.replaceWithText (c.userDirs));
    }

    // HOME was set after the program was loaded: a folder resolved at load would lie elsewhere.
    PluginProcessor processor;
    // The manager is owned by the processor and lives only as long as it does.
    const auto& manager = *processor.presetManager;

    // The static default must agree with the instance's folder for the case's HOME, not just the
    // instance.
    EXPECT_EQ (Service::PresetManager::defaultDirectory(), presetFolderIn (documents));
    EXPECT_EQ (manager.getPresetDirectory(), presetFolderIn (documents));
    EXPECT_TRUE (presetFolderIn (documents).isDirectory());
    // Even with no sub-folders the category list starts with "Default", which stands for the
    // preset folder itself.
    EXPECT_EQ (toVector (manager.getScannedCategories()), std::vector<std::string> { "Default" });
    EXPECT_TRUE (manager.getScannedPresets().isEmpty());
}

// The second case names $HOME/Papers in user-dirs.dirs, so both the static default and the
// manager's folder must sit under Papers rather than Documents.
INSTANTIATE_TEST_SUITE_P (PresetFolder,
                          FreshHome,
                          testing::Values (FreshHomeCase { "plain home", nullptr, "Documents" },
                                           FreshHomeCase { "documents moved by the user",
                                                           "# written by xdg-user-dirs\nXDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n",
                                                           "Papers" }),
                          CaseName());

class PresetFolder : public testing::Test, protected PresetHome
{
};

TEST_F (PresetFolder, VanishedFolderListsOnlyTheDefaultCategory)
{
    PluginProcessor processor;
    auto& manager = *processor.presetManager;
    // The constructor has already created and scanned the folder; deleting it afterwards leaves
    // the rescan with no folder at all.
    ASSERT_TRUE (presets.deleteRecursively());

    // A rescan of a missing folder must still produce the one "Default" category and no presets.
    manager.rescanPresets();

    EXPECT_EQ (toVector (manager.getScannedCategories()), std::vector<std::string> { "Default" });
    EXPECT_TRUE (manager.getScannedPresets().isEmpty());
    EXPECT_TRUE (manager.getPresetsInCategory ("Default").isEmpty());
}

// --- Listings -----------------------------------------------------------------------------------

struct ListingCase
{
    const char* name;
    std::vector<const char*> entries;
    // In "categories in natural order" the root has no presets, so its group is the empty first
    // set.
    std::vector<Names> presetGroups; // the root's presets, then each category's, in listing order
    // Expected in listing order, compared exactly, with "Default" first.
    std::vector<std::string> categories;
};

class Listings : public testing::TestWithParam<ListingCase>, protected PresetHome
{
};

TEST_P (Listings, FollowTheFolder)
{
    const auto& c = GetParam();
    // The entries are made before the processor exists, so the constructor's scan sees all of
    // them.
    createEntries (presets, juce::StringArray (c.entries.data(), static_cast<int> (c.entries.size())));

    PluginProcessor processor;
    const auto& manager = *processor.presetManager;

    expectGroups (manager.getScannedPresets(), c.presetGroups);
    EXPECT_EQ (toVector (manager.getScannedCategories()), c.categories);
}

INSTANTIATE_TEST_SUITE_P (
    PresetFolder,
    Listings,
    testing::Values (
        ListingCase { "empty folder", {}, { {} }, { "Default" } },
        ListingCase { "only presets at the first level",
                      { "b.mrwf", "notes.txt", "a.mrwf", "Bass/x.mrwf", "Bass/Old/y.mrwf" },
                      { { "a", "b" }, { "Bass/x" } },
                      { "Default", "Bass" } },
        ListingCase { "categories in natural order",
                      { "Pad 10/p.mrwf", "pad 2/p.mrwf", "Lead/p.mrwf" },
                      { {}, { "Lead/p" }, { "pad 2/p" }, { "Pad 10/p" } },
                      { "Default", "Lead", "pad 2", "Pad 10" } },
        ListingCase { "the last dot ends the name",
                      { "set.live.mrwf", ".hidden.mrwf", "x.mrwf.txt", "y.mrw" },
                      { { "set.live", ".hidden" } },
                      { "Default" } },
        ListingCase { "a sub-folder named Default is listed but not its presets",
                      { "r.mrwf", "Default/z.mrwf" },
                      { { "r" } },
                      { "Default", "Default" } },
        ListingCase { "hidden folders count and folders are never presets",
                      { ".Secret/s.mrwf", "Folder.mrwf/", "Keys" },
                      { {}, { ".Secret/s" } },
                      { "Default", ".Secret", "Folder.mrwf" } }),
    CaseName());

// Only sub-folders made in the fixture's HOME are used, so the results do not depend on other
// tests.
TEST_F (PresetFolder, PresetsOfOneCategory)
{
    createEntries (presets, { "a.mrwf", "Bass/x.mrwf", "Bass/Old/y.mrwf" });
    PluginProcessor processor;
    const auto& manager = *processor.presetManager;

    // An empty category means the root, like "Default", and names are given without a folder
    // prefix.
    EXPECT_EQ (toVector (manager.getPresetsInCategory ("")), std::vector<std::string> { "a" });
    EXPECT_EQ (toVector (manager.getPresetsInCategory ("Default")), std::vector<std::string> { "a" });
    EXPECT_EQ (toVector (manager.getPresetsInCategory ("Bass")), std::vector<std::string> { "x" });
    // A category with no folder lists no presets and does not fail.
    EXPECT_TRUE (manager.getPresetsInCategory ("Missing").isEmpty());
    // The directory of a missing category is still composed below the preset folder; its existence
    // is not checked.
    EXPECT_EQ (manager.getCategoryDirectory ("Missing"), presets.getChildFile ("Missing"));
}

// --- Category names that would leave the preset folder ------------------------------------------

struct RefusedNameCase
{
    const char* name;
    const char* category; // "<home>" stands for the HOME of the case
    bool meansTheRoot;    // refused by deletion, yet a valid name for the root folder
};

class RefusedCategoryNames : public testing::TestWithParam<RefusedNameCase>, protected PresetHome
{
};

TEST_P (RefusedCategoryNames, ReachNoFolderAndDeleteNothing)
{
    const auto& c = GetParam();
    // "<home>" is replaced by this case's absolute HOME path, so "absolute path" points outside
    // the preset folder.
    const auto category = juce::String (c.category).replace ("<home>", home.folder.getFullPathName());
    createEntries (presets, { "a.mrwf", "Bass/x.mrwf", "Bass/Old/y.mrwf" });
    // The preset folder lies four levels below HOME, so "../../../../Outside" from it reaches this
    // folder.
    createEntries (home.folder, { "Outside/o.mrwf" });

    PluginProcessor processor;
    auto& manager = *processor.presetManager;
    // Snapshot taken right after the constructor's scan.
    const auto categoriesBefore = manager.getScannedCategories();
    createEntries (presets, { "Late/" }); // a rescan would list it

    // Must delete nothing for every name in the table, whether or not it resolves to an existing
    // folder.
    manager.deleteCategory (category);

    // Names that mean the root resolve to the preset folder; every other refused name resolves to
    // a default File.
    EXPECT_EQ (manager.getCategoryDirectory (category), c.meansTheRoot ? presets : juce::File()) << category;
    if (! c.meansTheRoot)
    {
        EXPECT_TRUE (manager.getPresetsInCategory (category).isEmpty()) << category;
    }

    // The root's preset and both Bass presets, nested one included, survive every refused name.
    for (const auto* path : { "a.mrwf", "Bass/x.mrwf", "Bass/Old/y.mrwf" })
        EXPECT_TRUE (presets.getChildFile (path).existsAsFile()) << path;
    EXPECT_TRUE (home.folder.getChildFile ("Outside/o.mrwf").existsAsFile());
    // An unchanged list, without the "Late" folder made after the scan, shows that no rescan ran.
    EXPECT_EQ (manager.getScannedCategories(), categoriesBefore);
}

// "separator" names an existing nested folder and "down and up" resolves back to Bass, yet both
// are refused because they contain a separator.
INSTANTIATE_TEST_SUITE_P (PresetFolder,
                          RefusedCategoryNames,
                          testing::Values (RefusedNameCase { "empty", "", true },
                                           RefusedNameCase { "default", "Default", true },
                                           RefusedNameCase { "dot", ".", false },
                                           RefusedNameCase { "dot dot", "..", false },
                                           RefusedNameCase { "up and out", "../../../../Outside", false },
                                           RefusedNameCase { "separator", "Bass/Old", false },
                                           RefusedNameCase { "trailing separator", "Bass/", false },
                                           RefusedNameCase { "down and up", "Bass/../Bass", false },
                                           RefusedNameCase { "absolute path", "<home>/Outside", false }),
                          CaseName());

// --- Category deletion --------------------------------------------------------------------------

juce::File trashIn (const juce::File& home)
{
    // The files folder of the home trash below the given HOME.
    return home.getChildFile (".local/share/Trash/files");
}

// A trash folder that cannot be created: where it would go lies a file.
void blockTheTrash (const juce::File& home)
{
    // With .local a regular file, neither .local/share nor the trash below it can be created.
    ASSERT_TRUE (home.getChildFile (".local").replaceWithText ("not a folder"));
}

// A trash folder on a file system that takes no new files, even from root.
void makeTheTrashRefuseFiles (const juce::File& home)
{
    // GTEST_SKIP here returns only from this helper; the caller checks IsSkipped.
    if (! juce::File ("/proc/self").isDirectory())
        GTEST_SKIP() << "needs /proc";

    // Creates .local/share/Trash so that files can be made a link.
    ASSERT_TRUE (trashIn (home).getParentDirectory().createDirectory().wasOk());
    // Trash/files becomes a symbolic link to /proc/self; overwriteExisting is false.
    ASSERT_TRUE (juce::File ("/proc/self").createSymbolicLink (trashIn (home), false));
}

int permissionsOf (const juce::File& file)
{
    struct stat info {};
    // Mask 07777 keeps the permission, setuid, setgid and sticky bits, so a folder made private
    // yields 0700; -1 means stat failed.
    return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 ? static_cast<int> (info.st_mode & 07777) : -1;
}

class CategoryDeletion : public testing::Test, protected PresetHome
{
protected:
    void SetUp() override
    {
        // SetUp runs before each test builds its processor, so the first scan already lists Bass
        // and Keys.
        createEntries (presets, { "b.mrwf", "a.mrwf", "Bass/x.mrwf", "Bass/notes.txt", "Bass/Old/y.mrwf", "Keys/k.mrwf" });
    }
};

TEST_F (CategoryDeletion, TrashesThePresetsAndDeletesTheRestOfTheFolder)
{
    // The trash exists beforehand, so this test exercises trashing only and not its creation.
    ASSERT_TRUE (trashIn (home.folder).createDirectory().wasOk());
    PluginProcessor processor;
    auto& manager = *processor.presetManager;

    manager.deleteCategory ("Bass");

    // The preset keeps its file name in the trash.
    EXPECT_TRUE (trashIn (home.folder).getChildFile ("x.mrwf").existsAsFile());
    // The whole Bass folder is gone, including notes.txt and the Old sub-folder.
    EXPECT_FALSE (presets.getChildFile ("Bass").exists());
    EXPECT_TRUE (presets.getChildFile ("Keys/k.mrwf").existsAsFile());
    // Deletion is followed by a rescan, so Bass/x is no longer listed.
    expectGroups (manager.getScannedPresets(), { { "a", "b" }, { "Keys/k" } });
    EXPECT_EQ (toVector (manager.getScannedCategories()), (std::vector<std::string> { "Default", "Keys" }));
}

TEST_F (CategoryDeletion, CreatesTheTrashOnAFreshAccount)
{
    PluginProcessor processor;
    auto& manager = *processor.presetManager;
    const auto trash = home.folder.getChildFile (".local/share/Trash");
    // The whole trash tree is missing, so the manager must create Trash, files and info itself.
    ASSERT_FALSE (trash.exists());

    manager.deleteCategory ("Bass");

    EXPECT_TRUE (trashIn (home.folder).getChildFile ("x.mrwf").existsAsFile());
    EXPECT_FALSE (presets.getChildFile ("Bass").exists());
    EXPECT_EQ (toVector (manager.getScannedCategories()), (std::vector<std::string> { "Default", "Keys" }));

    // The home trash as desktops lay it out: files and info, private to the user.
    for (const auto& folder : { trash, trash.getChildFile ("files"), trash.getChildFile ("info") })
    {
        EXPECT_TRUE (folder.isDirectory()) << folder.getFullPathName();
        // Each trash folder must be private to the owner: octal 0700, decimal 448.
        EXPECT_EQ (permissionsOf (folder), 0700) << folder.getFullPathName();
    }
}

TEST_F (CategoryDeletion, MissingFolderOnlyRescans)
{
    PluginProcessor processor;
    auto& manager = *processor.presetManager;
    // Added after the constructor's scan; seeing "Late" in the list shows that deleting a missing
    // category still rescanned.
    createEntries (presets, { "Late/" });

    manager.deleteCategory ("Missing");

    EXPECT_EQ (toVector (manager.getScannedCategories()), (std::vector<std::string> { "Default", "Bass", "Keys", "Late" }));
    // Nothing in the existing folders is touched.
    EXPECT_TRUE (presets.getChildFile ("Bass/Old/y.mrwf").existsAsFile());
}

struct FailedTrashCase
{
    const char* name;
    // May skip or fail through gtest macros, which return only from this function.
    void (*breakTrash) (const juce::File& home);
};

class FailedTrash : public testing::TestWithParam<FailedTrashCase>, protected PresetHome
{
};

TEST_P (FailedTrash, DeletesNothing)
{
    createEntries (presets, { "Bass/x.mrwf", "Bass/notes.txt", "Bass/Old/y.mrwf" });
    // The test checks IsSkipped and HasFatalFailure itself because a skip or ASSERT inside
    // breakTrash does not end the test.
    GetParam().breakTrash (home.folder);
    if (IsSkipped() || HasFatalFailure())
        return;

    PluginProcessor processor;
    auto& manager = *processor.presetManager;
    // Made after the first scan, so the final list shows whether a rescan ran.
    createEntries (presets, { "Late/" });

    manager.deleteCategory ("Bass");

    // Even notes.txt, which would not be trashed, must stay when the presets cannot go to the
    // trash.
    for (const auto* path : { "Bass/x.mrwf", "Bass/notes.txt", "Bass/Old/y.mrwf" })
        EXPECT_TRUE (presets.getChildFile (path).existsAsFile()) << path;

    // The rescan still runs and shows what is left.
    EXPECT_EQ (toVector (manager.getScannedCategories()), (std::vector<std::string> { "Default", "Bass", "Late" }));
}

INSTANTIATE_TEST_SUITE_P (CategoryDeletion,
                          FailedTrash,
                          testing::Values (FailedTrashCase { "trash that cannot be created", blockTheTrash },
                                           FailedTrashCase { "trash that takes no files", makeTheTrashRefuseFiles }),
                          CaseName());

// Folder names are names, not paths: "~" is no home folder here.
struct TildeCase
{
    const char* name;
    const char* category;
};

class TildeCategories : public testing::TestWithParam<TildeCase>, protected PresetHome
{
};

TEST_P (TildeCategories, AreListedAndDeletedLikeAnyOther)
{
    const juce::String category (GetParam().category);
    // Creates "~Old/p.mrwf" and "~Old/~q.mrwf", or "~/p.mrwf" and "~/~q.mrwf", below the preset
    // folder.
    createEntries (presets, { category + "/p.mrwf", category + "/~q.mrwf" });
    // Files in HOME named like the presets, which would be reached if '~' were taken as HOME.
    createEntries (home.folder, { "h.mrwf", "p.mrwf" });

    PluginProcessor processor;
    auto& manager = *processor.presetManager;
    EXPECT_EQ (toVector (manager.getScannedCategories()), (std::vector<std::string> { "Default", category.toStdString() }));
    // The root group is empty, and both presets are listed with the tilde folder as prefix.
    expectGroups (manager.getScannedPresets(), { {}, { (category + "/p").toStdString(), (category + "/~q").toStdString() } });

    manager.deleteCategory (category);

    // The path is composed by concatenation so the tilde folder is checked literally inside the
    // preset folder.
    EXPECT_FALSE (juce::File (presets.getFullPathName() + "/" + category).exists());
    EXPECT_TRUE (trashIn (home.folder).getChildFile ("p.mrwf").existsAsFile());
    // The tilde at the start of "~q.mrwf" is kept in the trash name.
    EXPECT_TRUE (juce::File (trashIn (home.folder).getFullPathName() + "/~q.mrwf").existsAsFile());
    // Both HOME files survive, so '~' was never resolved to HOME.
    EXPECT_TRUE (home.folder.getChildFile ("h.mrwf").existsAsFile());
    EXPECT_TRUE (home.folder.getChildFile ("p.mrwf").existsAsFile());
    EXPECT_EQ (toVector (manager.getScannedCategories()), std::vector<std::string> { "Default" });
}

INSTANTIATE_TEST_SUITE_P (CategoryDeletion,
                          TildeCategories,
                          testing::Values (TildeCase { "tilde and a name", "~Old" }, TildeCase { "tilde alone", "~" }),
                          CaseName());

// A linked category: its presets go to the trash and the link goes, but the folder it leads to is
// someone else's and keeps everything else.
TEST_F (CategoryDeletion, LinkedCategoryLosesItsPresetsAndItsLinkOnly)
{
    // Outside holds a preset, a non-preset and a nested preset, to show which of them deletion
    // reaches.
    createEntries (home.folder, { "Outside/o.mrwf", "Outside/notes.txt", "Outside/Old/y.mrwf" });
    const auto link = presets.getChildFile ("Link");
    // Link in the preset folder points to HOME/Outside; overwriteExisting is false.
    ASSERT_TRUE (home.folder.getChildFile ("Outside").createSymbolicLink (link, false));

    PluginProcessor processor;
    auto& manager = *processor.presetManager;
    // The link is scanned as a category like any folder.
    EXPECT_EQ (toVector (manager.getScannedCategories()), (std::vector<std::string> { "Default", "Bass", "Keys", "Link" }));
    expectGroups (manager.getScannedPresets(), { { "a", "b" }, { "Bass/x" }, { "Keys/k" }, { "Link/o" } });

    // While a preset cannot go to the trash, the link stays too.
    blockTheTrash (home.folder);
    manager.deleteCategory ("Link");
    EXPECT_TRUE (link.isSymbolicLink());
    EXPECT_TRUE (home.folder.getChildFile ("Outside/o.mrwf").existsAsFile());

    // Removing the .local file unblocks the trash, which the manager then creates anew.
    ASSERT_TRUE (home.folder.getChildFile (".local").deleteFile());
    // The second deletion of the same category has to succeed now that the trash works.
    manager.deleteCategory ("Link");

    // The link itself is removed; the folder it led to stays.
    EXPECT_FALSE (link.isSymbolicLink());
    EXPECT_FALSE (link.exists());
    EXPECT_TRUE (trashIn (home.folder).getChildFile ("o.mrwf").existsAsFile());
    // The non-preset and the nested preset in the linked folder are kept.
    for (const auto* path : { "Outside/notes.txt", "Outside/Old/y.mrwf" })
        EXPECT_TRUE (home.folder.getChildFile (path).existsAsFile()) << path;
    EXPECT_EQ (toVector (manager.getScannedCategories()), (std::vector<std::string> { "Default", "Bass", "Keys" }));
}

// --- The deletion's confirmation ----------------------------------------------------------------

class ConfirmationResults : public testing::TestWithParam<int>, protected PresetHome
{
};

// Only result 1 deletes; results 0 and 2 must leave the folder.
TEST_P (ConfirmationResults, OnlyTheConfirmingResultDeletes)
{
    const auto result = GetParam();
    createEntries (presets, { "Bass/x.mrwf" });
    ASSERT_TRUE (trashIn (home.folder).createDirectory().wasOk());
    PluginProcessor processor;

    const auto callback = processor.presetManager->createDeleteConfirmation ("Bass");
    // The copy is the one called, so the callback must keep what it needs across copying.
    const auto copy = callback;
    copy (result);

    // The folder exists exactly when the result is not 1: with result 1 the check is false,
    // otherwise true.
    EXPECT_EQ (presets.getChildFile ("Bass").exists(), result != 1) << result;
}

INSTANTIATE_TEST_SUITE_P (CategoryDeletion, ConfirmationResults, testing::Values (0, 1, 2));

TEST_F (CategoryDeletion, ConfirmationAfterTheManagerIsGoneDoesNothing)
{
    ASSERT_TRUE (trashIn (home.folder).createDirectory().wasOk());
    // Kept on the heap so the processor, and with it the manager, can be destroyed before the
    // callback runs.
    auto processor = std::make_unique<PluginProcessor>();
    const auto callback = processor->presetManager->createDeleteConfirmation ("Bass");
    processor.reset();

    // Called after the manager is gone; the test requires that nothing is deleted.
    callback (1);

    EXPECT_TRUE (presets.getChildFile ("Bass/x.mrwf").existsAsFile());
}

TEST_F (CategoryDeletion, MenuResultsThatNameNoDeletableCategoryAskNothing)
{
    PluginProcessor processor;
    auto& manager = *processor.presetManager;
    // Index 0 is "Default", the root, which has no folder to delete.
    ASSERT_EQ (manager.getScannedCategories()[0], "Default");

    // Zero, negative values, 1, a value past the end and INT_MAX all name no deletable category.
    // With Default, Bass and Keys, size() + 1 is 4.
    for (const auto result : { 0, -1, INT_MIN, 1, manager.getScannedCategories().size() + 1, INT_MAX })
    {
        manager.handlePresetMenuResult (result);
        // No modal component and no desktop window may appear, so no confirmation was asked.
        EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0) << result;
        EXPECT_EQ (juce::Desktop::getInstance().getNumComponents(), 0) << result;
    }

    // Bass stays because no dialog was shown to confirm anything.
    EXPECT_TRUE (presets.getChildFile ("Bass/x.mrwf").existsAsFile());
}

// --- The preset name and category in the state --------------------------------------------------

juce::AudioProcessorParameter& parameter (PluginProcessor& processor, const char* id)
{
    // Dereferenced without a check, so the ID must name an existing parameter.
    return *processor.apvts.getParameter (id);
}

// Counts the writes of the preset name into the state tree.
struct NameWrites final : juce::ValueTree::Listener
{
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property) override
    {
        // Matched by property name alone, so a change of that property anywhere the listener is
        // notified counts.
        if (property.toString() == Service::PresetManager::presetNameProperty)
            ++count;
    }

    int count = 0;
};

class PresetName : public testing::Test, protected PresetHome
{
};

class EveryParameter : public testing::TestWithParam<const char*>, protected PresetHome
{
};

TEST_P (EveryParameter, ClearsTheNameOnce)
{
    PluginProcessor processor;
    // Set before the listener is attached, so this write is not counted.
    processor.apvts.state.setProperty ("presetName", "Lead", nullptr);
    NameWrites writes;
    processor.apvts.state.addListener (&writes);

    // The first nudge clears the name (one write). The second finds it empty and writes nothing,
    // and so does the OUTPUT_GAIN nudge, so the count must end at 1.
    nudge (parameter (processor, GetParam()));
    nudge (parameter (processor, GetParam()));
    nudge (parameter (processor, ParameterIds::OUTPUT_GAIN));

    EXPECT_EQ (processor.apvts.state["presetName"].toString(), "");
    EXPECT_EQ (writes.count, 1);
    // Removed before writes is destroyed, which happens before the processor because it was
    // declared later.
    processor.apvts.state.removeListener (&writes);
}

// Each parameter ID is used as the case name as it stands, so IDs must be valid test names.
INSTANTIATE_TEST_SUITE_P (PresetName,
                          EveryParameter,
                          testing::ValuesIn (ParameterIds::all),
                          [] (const auto& testInfo) { return std::string (testInfo.param); });

TEST_F (PresetName, GesturesAndEditsOfAnEmptyNameWriteNothing)
{
    PluginProcessor processor;
    NameWrites writes;
    processor.apvts.state.addListener (&writes);

    // The name is already empty, so clearing it must not write the property.
    nudge (parameter (processor, ParameterIds::SENSITIVITY));
    EXPECT_EQ (writes.count, 0);

    processor.apvts.state.setProperty ("presetName", "Lead", nullptr);
    auto& gain = parameter (processor, ParameterIds::INPUT_GAIN);
    // A gesture that changes no value must keep the name.
    gain.beginChangeGesture();
    gain.endChangeGesture();
    EXPECT_EQ (processor.presetManager->getCurrentPreset(), "Lead");

    processor.apvts.state.removeListener (&writes);
}

TEST_F (PresetName, LoadedBlockKeepsItsNameAndCategoryAlthoughItChangesParameters)
{
    PluginProcessor source;
    parameter (source, ParameterIds::OUTPUT_GAIN).setValueNotifyingHost (0.9f);
    parameter (source, ParameterIds::TRACK_MODE).setValueNotifyingHost (1.0f);
    source.apvts.state.setProperty ("presetName", "Lead", nullptr);
    source.apvts.state.setProperty ("currentCategory", "Bass", nullptr);
    // saveState and loadState come from the support header and move the whole state as a block.
    const auto block = saveState (source);

    PluginProcessor processor;
    // This name must be replaced by the loaded one, not kept.
    processor.apvts.state.setProperty ("presetName", "Old", nullptr);
    loadState (processor, block);

    EXPECT_EQ (processor.presetManager->getCurrentPreset(), "Lead");
    EXPECT_EQ (processor.presetManager->getCurrentCategory(), "Bass");
    // Each parameter is compared with the source after the load.
    for (const auto* id : ParameterIds::all)
        EXPECT_EQ (parameter (processor, id).getValue(), parameter (source, id).getValue()) << id;
    // Saving right after the load gives the same bytes, so the load itself cleared neither the
    // name nor the category.
    EXPECT_EQ (saveState (processor), block);

    // Bound to the loaded tree: an edit now clears the loaded name in what is saved next.
    nudge (parameter (processor, ParameterIds::BYPASS));
    // The category survives the edit; only the name is cleared.
    const auto root = rootOf (saveState (processor));
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getStringAttribute ("presetName"), "");
    EXPECT_EQ (root->getStringAttribute ("currentCategory"), "Bass");
}

TEST_F (PresetName, CategoryFollowsEveryLoadedBlock)
{
    PluginProcessor source;
    source.apvts.state.setProperty ("currentCategory", "Keys", nullptr);
    const auto withCategory = saveState (source);
    PluginProcessor plain;
    const auto withoutCategory = saveState (plain);

    PluginProcessor processor;
    // A fresh processor starts with an empty category.
    EXPECT_EQ (processor.presetManager->getCurrentCategory(), "");

    loadState (processor, withCategory);
    EXPECT_EQ (processor.presetManager->getCurrentCategory(), "Keys");

    // A block without the category removes the property instead of keeping "Keys".
    loadState (processor, withoutCategory);
    EXPECT_EQ (processor.presetManager->getCurrentCategory(), "");
    EXPECT_FALSE (processor.apvts.state.hasProperty ("currentCategory"));
}
} // namespace
