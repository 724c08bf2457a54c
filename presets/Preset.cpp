#include "presets/Preset.h"

#include "common/TextNesting.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <limits>
#include <system_error>
#include <vector>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Only JSON text, files and the presets folder live here, so that the preset
// reader builds with juce_core alone; capturing and applying parameters are in
// PresetParameters.cpp.

namespace
{
// JSON numbers are doubles. Narrowing one that is beyond the float range gives
// an infinity (the parameter range clamps it when applied) instead of the
// undefined behaviour of a plain cast.
float toFloat (const juce::var& value)
{
    const auto d = static_cast<double> (value);
    constexpr auto largest = (double) std::numeric_limits<float>::max();
    if (d > largest)
        return std::numeric_limits<float>::infinity();
    if (d < -largest)
        return -std::numeric_limits<float>::infinity();
    return (float) d;
}

// As juce::var converts to int, but saturating instead of overflowing on huge
// numbers. JUCE's reader gives a whole number beyond 32 bits as a 64-bit value,
// which takes the same path as a number with a decimal point, so 4294967297
// and 4294967297.0 read alike.
std::int32_t toInt (const juce::var& value)
{
    if (! value.isDouble() && ! value.isInt64())
        return static_cast<int> (value);
    const auto d = static_cast<double> (value);
    if (std::isnan (d))
        return 0;
    return (std::int32_t) juce::jlimit ((double) std::numeric_limits<std::int32_t>::min(),
                                        (double) std::numeric_limits<std::int32_t>::max(), d);
}

// The object behind a JSON value, or null. juce::var::isObject() is also true
// for arrays, so only a DynamicObject counts.
juce::DynamicObject* asJsonObject (const juce::var& value)
{
    return value.getDynamicObject();
}

// Each reads `key` into `field` only when the object has it.
void read (const juce::DynamicObject& object, const char* key, float& field)
{
    if (object.hasProperty (key))
        field = toFloat (object.getProperty (key));
}

void read (const juce::DynamicObject& object, const char* key, std::int32_t& field)
{
    if (object.hasProperty (key))
        field = toInt (object.getProperty (key));
}

void read (const juce::DynamicObject& object, const char* key, bool& field)
{
    if (object.hasProperty (key))
        field = static_cast<bool> (object.getProperty (key));
}

void read (const juce::DynamicObject& object, const char* key, juce::String& field)
{
    if (object.hasProperty (key))
        field = object.getProperty (key).toString();
}

std::filesystem::path toPath (const juce::File& file)
{
    return std::filesystem::path (file.getFullPathName().toStdString());
}

// Follows links. A FIFO, device or socket is not a regular file: opening one
// could block for good.
bool isRegularFile (const juce::File& file)
{
    std::error_code error;
    return std::filesystem::is_regular_file (toPath (file), error) && ! error;
}
// rename() needs only the folder's permission, so it would silently replace a
// file that its owner made read-only. The target's own write permission is
// checked here, by its mode bits for root, whom access() lets write anything.
bool mayReplace (const juce::File& file)
{
    const auto path = file.getFullPathName();
    struct stat info {};
    if (stat (path.toRawUTF8(), &info) != 0)
        return errno == ENOENT;
    if (geteuid() == 0)
        return (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
    return access (path.toRawUTF8(), W_OK) == 0;
}

// The temporary file that a save writes before moving it onto the preset: a
// dot-file, so that Program Change never counts it while it exists, with a
// short name of its own, so that it fits the file system's name limit
// whenever the preset's name does. Created exclusively, so that two writers
// (two instances of the app) are never handed the same one.
juce::File createTemporaryFileIn (const juce::File& folder)
{
    for (int attempt = 0; attempt < 16; ++attempt)
    {
        const auto candidate = folder.getNonexistentChildFile (".marovel-save", ".tmp", false);
        const int descriptor = ::open (candidate.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (descriptor >= 0)
        {
            ::close (descriptor);
            return candidate;
        }
        if (errno != EEXIST)
            break;
    }
    return {};
}
} // namespace

void PresetEngine::toJson (const PresetEngine& engine, juce::DynamicObject& object)
{
    object.setProperty ("enabled", engine.enabled);
    object.setProperty ("algo", (int) engine.algo);
    object.setProperty ("decay", (double) engine.decay);
    object.setProperty ("pot1", (double) engine.pot1);
    object.setProperty ("pot2", (double) engine.pot2);
    object.setProperty ("wet", (double) engine.wet);
    object.setProperty ("dry", (double) engine.dry);
    object.setProperty ("predelay", (double) engine.predelay);
    object.setProperty ("damping", (double) engine.damping);
    object.setProperty ("lowcut", (double) engine.lowcut);
    object.setProperty ("highcut", (double) engine.highcut);
    object.setProperty ("tail", (double) engine.tail);
    object.setProperty ("pan", (double) engine.pan);
    object.setProperty ("ext_feedback", (double) engine.ext_feedback);
    object.setProperty ("ext_lowend", (double) engine.ext_lowend);

    auto octave = std::make_unique<juce::DynamicObject>();
    octave->setProperty ("enabled", engine.octave.enabled);
    octave->setProperty ("mode", (int) engine.octave.mode);
    octave->setProperty ("level", (double) engine.octave.level);
    octave->setProperty ("dry", (double) engine.octave.dry);
    octave->setProperty ("feedback", (double) engine.octave.feedback);
    object.setProperty ("octave", juce::var (octave.release()));
}

void PresetEngine::fromJson (const juce::var& value, PresetEngine& engine)
{
    const auto* object = asJsonObject (value);
    if (object == nullptr)
        return;

    read (*object, "enabled", engine.enabled);
    read (*object, "algo", engine.algo);
    read (*object, "decay", engine.decay);
    read (*object, "pot1", engine.pot1);
    read (*object, "pot2", engine.pot2);
    read (*object, "wet", engine.wet);
    read (*object, "dry", engine.dry);

    // Older files hold one "mix" instead of "wet" and "dry": the first half
    // raises the wet level at full dry, the second half lowers the dry level.
    if (! object->hasProperty ("wet") && ! object->hasProperty ("dry") && object->hasProperty ("mix"))
    {
        const float mix = toFloat (object->getProperty ("mix"));
        if (mix <= 0.5f)
        {
            engine.wet = 2.0f * mix;
            engine.dry = 1.0f;
        }
        else
        {
            engine.wet = 1.0f;
            engine.dry = 2.0f * (1.0f - mix);
        }
    }

    read (*object, "predelay", engine.predelay);
    read (*object, "damping", engine.damping);
    read (*object, "lowcut", engine.lowcut);
    read (*object, "highcut", engine.highcut);
    read (*object, "tail", engine.tail);
    read (*object, "pan", engine.pan);
    read (*object, "ext_feedback", engine.ext_feedback);
    read (*object, "ext_lowend", engine.ext_lowend);

    if (const auto* octave = asJsonObject (object->getProperty ("octave")))
    {
        read (*octave, "enabled", engine.octave.enabled);
        read (*octave, "mode", engine.octave.mode);
        read (*octave, "level", engine.octave.level);
        read (*octave, "dry", engine.octave.dry);
        read (*octave, "feedback", engine.octave.feedback);
    }
}

juce::String Preset::toJson (const Preset& preset)
{
    auto root = std::make_unique<juce::DynamicObject>();
    root->setProperty ("device", "Marovel Reverb Corvane Series");
    root->setProperty ("version", "1.0");
    root->setProperty ("name", preset.name);
    root->setProperty ("author", preset.author);
    root->setProperty ("description", preset.description);
    root->setProperty ("routing", (int) preset.routing);
    root->setProperty ("spillover", preset.spillover);
    root->setProperty ("masterLevel", (double) preset.masterLevel);

    auto engineA = std::make_unique<juce::DynamicObject>();
    PresetEngine::toJson (preset.engineA, *engineA);
    root->setProperty ("engineA", juce::var (engineA.release()));

    auto engineB = std::make_unique<juce::DynamicObject>();
    PresetEngine::toJson (preset.engineB, *engineB);
    root->setProperty ("engineB", juce::var (engineB.release()));

    return juce::JSON::toString (juce::var (root.release()), true, 15);
}

bool Preset::fromJson (const juce::String& text, Preset& preset)
{
    // A preset is three levels deep.
    if (marovel::nestsDeeperThan (text, marovel::TextSyntax::json))
        return false;

    const auto parsed = juce::JSON::parse (text);
    const auto* object = asJsonObject (parsed);
    if (object == nullptr)
        return false;

    read (*object, "name", preset.name);
    read (*object, "author", preset.author);
    read (*object, "description", preset.description);
    read (*object, "routing", preset.routing);
    read (*object, "spillover", preset.spillover);
    read (*object, "masterLevel", preset.masterLevel);
    if (object->hasProperty ("engineA"))
        PresetEngine::fromJson (object->getProperty ("engineA"), preset.engineA);
    if (object->hasProperty ("engineB"))
        PresetEngine::fromJson (object->getProperty ("engineB"), preset.engineB);
    return true;
}

bool Preset::saveToFile (const Preset& preset, const juce::File& file)
{
    const auto text = toJson (preset);
    const auto numBytes = text.getNumBytesAsUTF8();

    const auto folder = file.getParentDirectory();
    if (! folder.isDirectory() || ! mayReplace (file))
        return false;

    const auto temporary = createTemporaryFileIn (folder);
    if (temporary == juce::File())
        return false;

    bool complete = false;
    {
        juce::FileOutputStream stream (temporary);
        if (stream.openedOk())
        {
            complete = stream.write (text.toRawUTF8(), numBytes);
            stream.flush();
            complete = complete && stream.getStatus().wasOk();
        }
    }
    // The stream's status misses a short write (a full disk or a size limit
    // lets part of the buffer through without an error), so the size decides.
    complete = complete && temporary.getSize() == (juce::int64) numBytes;

    // rename() replaces the target in one step; juce::File::moveFileTo deletes
    // it first, which would leave a moment, or after a failure for good, with
    // no preset at all.
    std::error_code error;
    if (complete)
        std::filesystem::rename (toPath (temporary), toPath (file), error);

    if (! complete || error)
    {
        temporary.deleteFile();
        return false;
    }
    return true;
}

bool Preset::loadFromFile (const juce::File& file, Preset& preset)
{
    if (! isRegularFile (file) || file.getSize() > maxFileBytes)
        return false;
    return fromJson (file.loadFileAsString(), preset);
}

juce::File locateUserPresetsFolder()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("Brivo Diderez")
        .getChildFile ("Marovel")
        .getChildFile ("Presets");
}

juce::File getUserPresetsFolder()
{
    const auto folder = locateUserPresetsFolder();
    if (! folder.exists())
        folder.createDirectory();
    return folder;
}

namespace
{
// A preset file's name (UTF-8) with the key it sorts by: names sort ignoring
// case, as juce::String::compareIgnoreCase orders them (by the upper-case
// forms' code points, which UTF-8 bytes compare in the same order), and names
// equal but for case (possible on Linux) fall back to a case-sensitive
// comparison, so the order never depends on the listing. The key is made once
// per file, not in every comparison.
struct PresetFileEntry
{
    std::string key, name;

    bool operator< (const PresetFileEntry& other) const
    {
        return key != other.key ? key < other.key : name < other.name;
    }
};

std::string sortKeyOf (const std::string& name)
{
    const bool ascii = std::all_of (name.begin(), name.end(), [] (char c) { return (unsigned char) c < 128; });
    if (! ascii)
        return juce::String::fromUTF8 (name.c_str(), (int) name.size()).toUpperCase().toStdString();

    auto key = name;
    for (auto& c : key)
        c = (char) std::toupper ((unsigned char) c);
    return key;
}

bool hasPresetExtension (const char* name, std::size_t length)
{
    const auto* extension = Preset::fileExtension;
    const auto extensionLength = std::strlen (extension);
    if (length <= extensionLength)
        return false;
    for (std::size_t i = 0; i < extensionLength; ++i)
        if (std::tolower ((unsigned char) name[length - extensionLength + i]) != extension[i])
            return false;
    return true;
}

// Names are looked at before anything else, so that unrelated files cost no
// type check and no copy. The type comes from the listing itself for all but
// links (followed) and file systems that do not report it.
std::vector<PresetFileEntry> listPresetFiles (const juce::File& folder)
{
    std::vector<PresetFileEntry> entries;
    const auto folderPath = folder.getFullPathName().toStdString();
    auto* directory = opendir (folderPath.c_str());
    if (directory == nullptr)
        return entries;

    while (const auto* entry = readdir (directory))
    {
        const auto length = std::strlen (entry->d_name);
        if (entry->d_name[0] == '.' || ! hasPresetExtension (entry->d_name, length))
            continue;

        std::string name (entry->d_name, length);
        if (entry->d_type != DT_REG)
        {
            struct stat info {};
            if (entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN)
                continue;
            if (stat ((folderPath + "/" + name).c_str(), &info) != 0 || ! S_ISREG (info.st_mode))
                continue;
        }
        auto key = sortKeyOf (name);
        entries.push_back ({ std::move (key), std::move (name) });
    }
    closedir (directory);
    return entries;
}

juce::File childFile (const juce::File& folder, const std::string& name)
{
    return folder.getChildFile (juce::String::fromUTF8 (name.c_str(), (int) name.size()));
}
} // namespace

juce::Array<juce::File> findUserPresetFiles (const juce::File& folder)
{
    auto entries = listPresetFiles (folder);
    std::sort (entries.begin(), entries.end());

    juce::Array<juce::File> presetFiles;
    presetFiles.ensureStorageAllocated ((int) entries.size());
    for (const auto& entry : entries)
        presetFiles.add (childFile (folder, entry.name));
    return presetFiles;
}

juce::File findUserPresetFile (const juce::File& folder, int index)
{
    auto entries = listPresetFiles (folder);
    if (index < 0 || index >= (int) entries.size())
        return {};

    // Only the one place in the order is needed, not the whole order.
    const auto wanted = entries.begin() + index;
    std::nth_element (entries.begin(), wanted, entries.end());
    return childFile (folder, wanted->name);
}
