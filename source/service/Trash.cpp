#include "Trash.h"

#include "FolderEntry.h"

#if JUCE_LINUX || JUCE_BSD
 #include <sys/stat.h>
#endif

namespace Service::Trash
{
#if JUCE_LINUX || JUCE_BSD
namespace
{
    // The freedesktop.org layout wants the trash and the folders leading to it private to the user.
    bool isOrBecomesPrivateFolder (const juce::File& folder)
    {
        return folder.isDirectory() || ::mkdir (folder.getFullPathName().toRawUTF8(), 0700) == 0 || folder.isDirectory();
    }

    // The folder the framework moves files to: ~/.Trash when that is a folder, else the home trash
    // ~/.local/share/Trash/files, created (with its sibling "info") when missing. Empty when there
    // is none and none can be made.
    juce::File trashFolder()
    {
        const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);

        if (const auto legacy = entryIn (home, ".Trash"); legacy.isDirectory())
            return legacy;

        auto trash = home;

        for (const auto* name : { ".local", "share", "Trash" })
        {
            trash = entryIn (trash, name);

            if (trash == juce::File() || ! isOrBecomesPrivateFolder (trash))
                return {};
        }

        const auto files = entryIn (trash, "files");

        if (files.isDirectory())
            return files;

        isOrBecomesPrivateFolder (entryIn (trash, "info"));
        return isOrBecomesPrivateFolder (files) ? files : juce::File();
    }

    // The file's own name in the folder or, when taken, the name with the first free number in
    // brackets before the extension, as the framework numbers them.
    juce::File freeNameIn (const juce::File& folder, const juce::File& file)
    {
        auto target = entryIn (folder, file.getFileName());

        for (int number = 2; target.exists() || target.isSymbolicLink(); ++number)
            target = entryIn (folder, file.getFileNameWithoutExtension() + "(" + juce::String (number) + ")" + file.getFileExtension());

        return target;
    }
} // namespace

bool moveToTrash (const juce::File& file)
{
    if (! file.exists())
        return true;

    const auto folder = trashFolder();
    return folder != juce::File() && file.moveFileTo (freeNameIn (folder, file));
}
#else
bool moveToTrash (const juce::File& file)
{
    return file.moveToTrash();
}
#endif
} // namespace Service::Trash
