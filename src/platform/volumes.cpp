/*
 * Turns the kernel's mount table and the sr* entries of sysfs into a list of drives with letters,
 * and reads label, UUID and serial from a drive on request. readMounts filters and merges the
 * mount lines; listVolumes puts the system disk first, the optical drives next and the other
 * mounts last, then passes their identities to DriveLetters::assign in that order. The letters
 * live in the registry, the one state kept between runs. probe is a separate second step on a
 * Volume, because it opens the device: it asks libblkid, falls back to udev's links, and lets
 * serialFor choose the serial rule.
 */
#include "volumes.h"

#include "registry.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <blkid/blkid.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

namespace Volumes {

namespace {

// Each value under this key is named by a drive's identity and holds its letter as a one-character
// text.
const QString kLettersKey = QStringLiteral("Software\\Quib\\DriveLetters");
constexpr int kSectorSize = 2048;
// The first 16 sectors of an ISO 9660 volume are a system area, so descriptors start at byte 16 *
// 2048 = 32768.
constexpr int kFirstDescriptorSector = 16;
// A disc has a handful of volume descriptors before the terminator.
constexpr int kMaxDescriptors = 32;

// mountinfo writes blanks, tabs, line breaks and backslashes in paths as
// three-digit octal escapes.
QByteArray unescapeOctal(const QByteArray &field)
{
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        const char c = field.at(i);
        // Needs three characters after the backslash: "\040" is 32, a blank, and i += 3 together
        // with the loop's own step passes all four characters. A backslash without three octal
        // digits behind it is copied as it stands.
        if (c == '\\' && i + 3 < field.size()) {
            const QByteArray digits = field.mid(i + 1, 3);
            bool ok = false;
            const int value = digits.toInt(&ok, 8);
            if (ok && digits.size() == 3) {
                out.append(char(value));
                i += 3;
                continue;
            }
        }
        out.append(c);
    }
    return out;
}

// udev writes characters that a link name cannot hold as "\xHH".
QString unescapeHex(const QString &name)
{
    // Bytes are collected first and decoded at the end, because one character can take several
    // escapes: "\xc3\xa9" is a single "é" in UTF-8.
    QByteArray out;
    const QByteArray bytes = QFile::encodeName(name);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes.at(i) == '\\' && i + 3 < bytes.size() && bytes.at(i + 1) == 'x') {
            bool ok = false;
            const int value = bytes.mid(i + 2, 2).toInt(&ok, 16);
            if (ok) {
                out.append(char(value));
                i += 3;
                continue;
            }
        }
        out.append(bytes.at(i));
    }
    return QString::fromUtf8(out);
}

// The added slash makes the match end at a folder border, so "/device" is not under "/dev". The
// folder must come without a trailing slash.
bool isUnder(const QString &path, const QString &folder)
{
    return path == folder || path.startsWith(folder + QLatin1Char('/'));
}

// Asked only for memory file systems. A stick mounted below /run, such as /run/media/user/stick,
// therefore stays in the list.
bool isSystemFolder(const QString &mountRoot)
{
    static const QStringList folders = {
        QStringLiteral("/dev"), QStringLiteral("/proc"),    QStringLiteral("/sys"),
        QStringLiteral("/run"), QStringLiteral("/var/run"), QStringLiteral("/var/lock"),
    };
    return std::any_of(folders.cbegin(), folders.cend(),
                       [&mountRoot](const QString &folder) { return isUnder(mountRoot, folder); });
}

// Matches the whole type name, case included. A network type missing here whose source is no
// "/dev/" path is dropped by parseMountLine's last branch.
bool isRemoteType(const QByteArray &type)
{
    static const QSet<QByteArray> types = {
        "nfs",       "nfs4",           "cifs",        "smb3",        "smbfs",      "ncpfs",
        "afs",       "ceph",           "glusterfs",   "9p",          "davfs",      "lustre",
        "gpfs",      "beegfs",         "orangefs",    "coda",        "fuse.sshfs", "fuse.rclone",
        "fuse.s3fs", "fuse.glusterfs", "fuse.davfs2", "fuse.cephfs",
    };
    return types.contains(type);
}

bool isDiscType(const QString &type)
{
    return type == QLatin1String("iso9660") || type == QLatin1String("udf");
}

// Read-only package images (snaps, live systems): not drives a user keeps
// files on.
bool isPackageImageType(const QByteArray &type)
{
    return type == "squashfs" || type == "erofs" || type == "cramfs";
}

// True only for a flag file that reads "1"; the trim removes the line break sysfs adds. A missing
// or unreadable file counts as false.
bool readFlag(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(8).trimmed() == "1";
}

// "/dev/sdb1" gives "sdb1". Nested names such as "/dev/mapper/root" and sources outside /dev give
// an empty name, which the callers take as neither optical nor removable.
QString blockName(const QString &device)
{
    if (!device.startsWith(QStringLiteral("/dev/")))
        return {};
    const QString name = device.mid(5);
    return name.contains(QLatin1Char('/')) ? QString() : name;
}

// At least one digit must follow: "sr0" and "sr12" match, "sr" alone does not.
bool isOpticalName(const QString &name)
{
    return name.startsWith(QStringLiteral("sr")) && name.size() > 2 &&
           std::all_of(name.cbegin() + 2, name.cend(), [](QChar c) { return c.isDigit(); });
}

bool isRemovableDevice(const QString &device, const QString &sysRoot)
{
    const QString name = blockName(device);
    if (name.isEmpty())
        return false; // mapper and other named devices are not media
    // For a partition this path is a link into the disk's folder, so "/.." after it reaches the
    // disk only because the system follows the link first. Cleaning the path as text would turn
    // class/block/sdb1/../removable into class/block/removable.
    const QString block = sysRoot + QStringLiteral("/class/block/") + name;
    // A partition's folder sits inside the folder of its disk.
    return readFlag(block + QStringLiteral("/removable")) ||
           (QFile::exists(block + QStringLiteral("/partition")) &&
            readFlag(block + QStringLiteral("/../removable")));
}

// A mount together with what readMounts needs to merge lines: the device number tells whether two
// lines show one file system, fsRoot which of them shows more of it ("/" for the whole, "/home"
// for a bind mount of that folder).
struct Candidate
{
    Mount mount;
    QByteArray deviceId; // major:minor
    QByteArray fsRoot;   // folder of the file system seen at the mount point
    int order = 0;
};

// Judges one mount line by itself and returns nothing for lines that make no drive, among them the
// empty text after the last line break. Merging of repeated mounts is left to readMounts.
std::optional<Candidate> parseMountLine(const QByteArray &line, const QString &sysRoot)
{
    // id parent major:minor root mount-point options [optional...] - type source super-options
    const QList<QByteArray> fields = line.split(' ');
    // The number of optional fields varies, so type and source are found from the "-" and not by a
    // fixed index. In "36 35 8:17 / /mnt/a rw - ext4 /dev/sdb1 rw" it is field 6, the type field 7
    // and the source field 8.
    const qsizetype separator = fields.indexOf("-", 6);
    if (fields.size() < 7 || separator < 0 || separator + 2 >= fields.size())
        return std::nullopt;
    Candidate candidate;
    candidate.deviceId = fields.at(2);
    candidate.fsRoot = unescapeOctal(fields.at(3));
    Mount &mount = candidate.mount;
    mount.mountRoot = QFile::decodeName(unescapeOctal(fields.at(4)));
    const QByteArray type = fields.at(separator + 1);
    mount.fileSystemType = QString::fromLatin1(type);
    mount.device = QFile::decodeName(unescapeOctal(fields.at(separator + 2)));

    // These folders are refused whatever is mounted in them, before the type is looked at.
    if (isUnder(mount.mountRoot, QStringLiteral("/proc")) ||
        isUnder(mount.mountRoot, QStringLiteral("/sys")) ||
        isUnder(mount.mountRoot, QStringLiteral("/dev")))
        return std::nullopt;
    if (isRemoteType(type)) {
        mount.type = DriveType::Remote;
    } else if (type == "tmpfs" || type == "ramfs") {
        if (isSystemFolder(mount.mountRoot))
            return std::nullopt;
        // A tmpfs outside the system folders, for example on /tmp, counts as a RAM drive.
        mount.type = DriveType::RamDisk;
    } else if (mount.device.startsWith(QStringLiteral("/dev/")) || type == "overlay" ||
               type == "zfs" || type == "btrfs") {
        // Tested inside this branch because such images are usually mounted from loop devices,
        // whose source also starts with "/dev/".
        if (isPackageImageType(type))
            return std::nullopt;
        // Must come before the removable test: the kernel marks optical drives as removable too,
        // and they would get that type instead.
        if (isDiscType(mount.fileSystemType) || isOpticalName(blockName(mount.device)))
            mount.type = DriveType::CdRom; // a disc, or a disc image mounted like one
        else if (isRemovableDevice(mount.device, sysRoot))
            mount.type = DriveType::Removable;
        else
            mount.type = DriveType::Fixed;
    } else {
        return std::nullopt; // proc, sysfs, cgroup, autofs, fuse helpers ...
    }
    return candidate;
}

// "1234-abcd" gives "1234ABCD". A single character that is neither a dash nor a hex digit empties
// the whole result, so the digit-based serial rules then find nothing to use.
QString hexDigits(const QString &uuid)
{
    QString digits;
    for (QChar c : uuid) {
        if (c == QLatin1Char('-'))
            continue;
        if (!isxdigit(c.toLatin1()))
            return {};
        digits += c.toUpper();
    }
    return digits;
}

// A UUID that libblkid makes from an ISO 9660 volume's date.
bool isIsoDateUuid(const QString &uuid)
{
    // Fits "2001-03-05-14-07-09-00": 22 characters with dashes at 4, 7 and 19. An ordinary
    // 36-character UUID fails on its length.
    return uuid.size() == 22 && uuid.at(4) == QLatin1Char('-') && uuid.at(7) == QLatin1Char('-') &&
           uuid.at(19) == QLatin1Char('-');
}

// readable means here that a probe could be set up on the device; with an empty type it was opened
// but nothing was recognised. probe() treats the two failures differently.
struct ProbeResult
{
    bool readable = false;
    QString type;
    QString label;
    QString uuid;
};

// Opens the device read-only through libblkid and copies the values into QStrings, since the texts
// handed out belong to the probe and go away with it.
ProbeResult probeWithBlkid(const QString &path)
{
    ProbeResult result;
    // The deleter frees the probe and closes the device on every return below.
    std::unique_ptr<std::remove_pointer_t<blkid_probe>, void (*)(blkid_probe)> probe(
        blkid_new_probe_from_filename(QFile::encodeName(path).constData()), blkid_free_probe);
    if (!probe)
        return result;
    result.readable = true;
    blkid_probe_enable_superblocks(probe.get(), 1);
    // Has to be set before the probing call, which collects only the values asked for here.
    blkid_probe_set_superblocks_flags(probe.get(),
                                      BLKID_SUBLKS_LABEL | BLKID_SUBLKS_UUID | BLKID_SUBLKS_TYPE);
    if (blkid_do_safeprobe(probe.get()) != 0)
        return result; // nothing known on it, or more than one answer
    auto value = [&probe](const char *name) {
        const char *data = nullptr;
        size_t length = 0;
        if (blkid_probe_lookup_value(probe.get(), name, &data, &length) != 0 || !data)
            return QString();
        // The length reported can include the closing zero byte; qstrnlen stops before it, so it
        // does not end up in the text.
        return QString::fromUtf8(data, qsizetype(qstrnlen(data, length)));
    };
    result.type = value("TYPE");
    result.label = value("LABEL");
    result.uuid = value("UUID");
    return result;
}

// The name of the link in <devDisk>/<folder> that leads to device; empty when none.
QString linkNameFor(const QString &devDisk, const QString &folder, const QString &devicePath)
{
    const QString wanted = QDir::cleanPath(devicePath);
    const QDir dir(devDisk + QLatin1Char('/') + folder);
    // The links lead to device nodes, which Qt lists only with QDir::System. Both sides are
    // cleaned absolute paths, so a relative target such as "../../sdb1" still matches; the first
    // match wins.
    for (const QFileInfo &link :
         dir.entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot)) {
        if (link.isSymLink() && QDir::cleanPath(link.symLinkTarget()) == wanted)
            return unescapeHex(link.fileName());
    }
    return {};
}

} // namespace

QString Roots::devicePath(const QString &device) const
{
    if (!device.startsWith(QStringLiteral("/dev/")))
        return {};
    // Cutting four characters keeps the slash: "/dev/sdb1" becomes dev + "/sdb1".
    return dev + device.mid(4);
}

// Goes through the lines in order and keeps two indexes into candidates, by device number and by
// mount point. They hold positions, not pointers, because the vector moves its elements as it
// grows. An unreadable mount table gives an empty list.
QList<Mount> readMounts(const Roots &roots)
{
    QList<Mount> mounts;
    QFile file(roots.proc + QStringLiteral("/self/mountinfo"));
    if (!file.open(QIODevice::ReadOnly))
        return mounts;
    const QByteArray text = file.readAll();

    std::vector<Candidate> candidates;
    QHash<QByteArray, size_t> byDevice;
    QHash<QString, size_t> byRoot;
    int order = 0;
    for (const QByteArray &line : text.split('\n')) {
        std::optional<Candidate> candidate = parseMountLine(line, roots.sys);
        if (!candidate)
            continue;
        candidate->order = order++;
        // One row per mount point: a later mount over the same folder hides
        // the earlier one.
        if (const auto hidden = byRoot.constFind(candidate->mount.mountRoot);
            hidden != byRoot.cend()) {
            Candidate &old = candidates[*hidden];
            // The hidden mount gives up its device number, so the same file system can be listed
            // again from another folder.
            byDevice.remove(old.deviceId);
            // An empty root marks the entry as dead. Erasing it would shift the positions stored
            // in both indexes; the last loop leaves it out instead.
            old.mount.mountRoot.clear();
        }
        // One row per file system: a bind mount of an already listed one is
        // skipped; the mount showing the whole file system is preferred.
        const auto found = byDevice.constFind(candidate->deviceId);
        if (found == byDevice.cend()) {
            byDevice.insert(candidate->deviceId, candidates.size());
            byRoot.insert(candidate->mount.mountRoot, candidates.size());
            // Both inserts above use the size before this call, which is the position the new
            // entry gets.
            candidates.push_back(*candidate);
        } else if (candidate->fsRoot.size() < candidates[*found].fsRoot.size()) {
            // A line showing "/" (length 1) replaces one showing "/home" (length 5) in the same
            // slot, and the old mount point leaves the index. With equal lengths the earlier line
            // stays.
            byRoot.remove(candidates[*found].mount.mountRoot);
            // Taking over the old number keeps the drive at its first place in the list, and so
            // its turn for a letter.
            candidate->order = candidates[*found].order;
            candidates[*found] = *candidate;
            byRoot.insert(candidate->mount.mountRoot, *found);
        }
    }
    std::sort(candidates.begin(), candidates.end(),
              [](const Candidate &a, const Candidate &b) { return a.order < b.order; });
    for (const Candidate &candidate : candidates) {
        if (!candidate.mount.mountRoot.isEmpty())
            mounts.append(candidate.mount);
    }
    return mounts;
}

// Works in two passes: known drives first take back their stored letters, then the rest get new
// ones. If the key cannot be opened, letters are still given, but nothing is stored for the next
// run.
QList<QChar> DriveLetters::assign(const QStringList &identities)
{
    Registry registry;
    const bool open = registry.openKey(kLettersKey, true);
    QHash<QString, QChar> stored; // identity -> letter
    QHash<QChar, QString> owner;  // letter -> identity
    if (open) {
        for (const QString &name : registry.valueNames()) {
            // Values that are not exactly one letter A to Z are passed over, and their drives
            // count as new.
            const QString value = registry.readString(name).value_or(QString());
            if (value.size() != 1 || value.at(0) < QLatin1Char('A') ||
                value.at(0) > QLatin1Char('Z'))
                continue;
            if (owner.contains(value.at(0)))
                continue; // a damaged key: the first owner keeps the letter
            stored.insert(name, value.at(0));
            owner.insert(value.at(0), name);
        }
    }

    const QSet<QString> present(identities.cbegin(), identities.cend());
    // Starts with null QChars, the mark for a drive without a letter in the second pass and in the
    // result.
    QList<QChar> letters(identities.size());
    QSet<QChar> taken;
    // Drives seen before keep their letters.
    for (qsizetype i = 0; i < identities.size(); ++i) {
        // A loop instead of a lookup, because names are compared without regard to case. If two
        // identities match the same entry, the first gets the letter and the second is treated as
        // new.
        for (auto it = stored.constBegin(); it != stored.constEnd(); ++it) {
            if (it.key().compare(identities.at(i), Qt::CaseInsensitive) == 0 &&
                !taken.contains(it.value())) {
                letters[i] = it.value();
                taken.insert(it.value());
                break;
            }
        }
    }
    static const QString order = QStringLiteral("CDEFGHIJKLMNOPQRSTUVWXYZAB");
    bool changed = false;
    for (qsizetype i = 0; i < identities.size(); ++i) {
        if (!letters[i].isNull())
            continue;
        QChar letter;
        for (QChar candidate : order) {
            // A letter owned by an absent drive is not free yet. With D stored for an unplugged
            // stick and C in use, a new drive gets E.
            if (!taken.contains(candidate) && !owner.contains(candidate)) {
                letter = candidate;
                break;
            }
        }
        if (letter.isNull()) {
            // Every letter was given once: one of a drive that is not here now.
            for (QChar candidate : order) {
                if (!taken.contains(candidate) && !present.contains(owner.value(candidate))) {
                    letter = candidate;
                    break;
                }
            }
        }
        if (letter.isNull())
            continue; // more than 26 drives
        // The old owner's value has to go before the new one is written. Otherwise two names would
        // hold the same letter, and the next run would give it to whichever is read first.
        if (owner.contains(letter) && open)
            registry.deleteValue(owner.value(letter));
        // Updating owner here keeps the following new drives in this loop from choosing the same
        // letter.
        owner.insert(letter, identities.at(i));
        taken.insert(letter);
        letters[i] = letter;
        if (open)
            registry.writeString(identities.at(i), QString(letter));
        changed = true;
    }
    if (changed && open)
        registry.flush();
    return letters;
}

// The order of entries is the order in which new drives take letters; the result is sorted by
// letter only afterwards. Nothing is read from the devices here.
QList<Volume> listVolumes(const Roots &roots)
{
    QList<Mount> mounts = readMounts(roots);

    struct Entry
    {
        QString identity;
        Volume volume;
    };
    std::vector<Entry> entries;
    auto fromMount = [](const Mount &mount) {
        Volume volume;
        volume.type = mount.type;
        volume.mountRoot = mount.mountRoot;
        volume.device = mount.device;
        volume.fileSystemType = mount.fileSystemType;
        if (mount.type == DriveType::Remote)
            volume.remoteName = mount.device;
        return volume;
    };

    // The system's own disk first, so that it takes C on a first run.
    const auto system = std::find_if(mounts.begin(), mounts.end(), [](const Mount &mount) {
        return mount.mountRoot == QLatin1String("/");
    });
    if (system != mounts.end()) {
        // The entry is copied before the erase, which makes the iterator invalid. Erasing keeps
        // the root mount from being added again with the others below.
        entries.push_back({system->mountRoot, fromMount(*system)});
        mounts.erase(system);
    }

    // Then the optical drives, with their disc's mount where there is one.
    QStringList optical =
        QDir(roots.sys + QStringLiteral("/class/block"))
            .entryList(QDir::Dirs | QDir::Files | QDir::System | QDir::NoDotAndDotDot);
    optical.erase(std::remove_if(optical.begin(), optical.end(),
                                 [](const QString &name) { return !isOpticalName(name); }),
                  optical.end());
    // Sorted by number, since as text "sr10" would come before "sr2".
    std::sort(optical.begin(), optical.end(), [](const QString &a, const QString &b) {
        return a.mid(2).toInt() < b.mid(2).toInt();
    });
    for (const QString &name : std::as_const(optical)) {
        const QString device = QStringLiteral("/dev/") + name;
        Volume volume;
        volume.type = DriveType::CdRom;
        volume.device = device;
        // The mount is merged into the drive's row and removed from mounts, so a drive with a disc
        // appears once.
        const auto mounted = std::find_if(mounts.begin(), mounts.end(),
                                          [&device](const Mount &m) { return m.device == device; });
        if (mounted != mounts.end()) {
            volume.mountRoot = mounted->mountRoot;
            volume.fileSystemType = mounted->fileSystemType;
            mounts.erase(mounted);
        }
        // The identity is the device, not the mount point, so the drive keeps its letter when it
        // is empty or another disc is mounted elsewhere. Disc images on loop devices go through
        // the loop below and are known by their mount point.
        entries.push_back({device, volume});
    }

    for (const Mount &mount : std::as_const(mounts))
        entries.push_back({mount.mountRoot, fromMount(mount)});

    QStringList identities;
    for (const Entry &entry : entries)
        identities.append(entry.identity);
    // Runs parallel to entries: letter i belongs to entry i.
    const QList<QChar> letters = DriveLetters::assign(identities);

    QList<Volume> volumes;
    for (size_t i = 0; i < entries.size(); ++i) {
        // Drives that got no letter are left out of the list.
        if (letters.at(qsizetype(i)).isNull())
            continue;
        Volume volume = entries[i].volume;
        volume.letter = letters.at(qsizetype(i));
        volumes.append(volume);
    }
    std::sort(volumes.begin(), volumes.end(),
              [](const Volume &a, const Volume &b) { return a.letter < b.letter; });
    return volumes;
}

// May be called again on the same volume. The results are cleared first, so an early return leaves
// nothing behind from a disc read before.
void probe(Volume &volume, const Roots &roots)
{
    volume.probed = true;
    volume.readable = false;
    volume.label.clear();
    volume.uuid.clear();
    volume.serial.clear();
    volume.serialRule = SerialRule::None;
    // A share has no volume of ours to read, a memory file system no serial.
    if (volume.type == DriveType::Remote || volume.type == DriveType::RamDisk)
        return;
    const QString path = roots.devicePath(volume.device);
    if (path.isEmpty())
        return;

    // Starts from the mount table's type and prefers libblkid's. An NTFS volume mounted as
    // "fuseblk" thus still reaches serialFor as "ntfs", while the volume keeps the mounted name.
    QString type = volume.fileSystemType;
    const ProbeResult probed = probeWithBlkid(path);
    if (probed.readable) {
        // Opening the device is not enough: it counts as readable only when a type was recognised.
        volume.readable = !probed.type.isEmpty();
        volume.label = probed.label;
        volume.uuid = probed.uuid;
        if (!probed.type.isEmpty())
            type = probed.type;
    } else {
        // Not readable by this user (or no disc): what udev's links say.
        volume.uuid = linkNameFor(roots.devDisk, QStringLiteral("by-uuid"), path);
        volume.label = linkNameFor(roots.devDisk, QStringLiteral("by-label"), path);
        // The links tell no type, so a UUID link alone decides here; a label without one is not
        // enough for a serial.
        volume.readable = !volume.uuid.isEmpty();
    }
    if (volume.fileSystemType.isEmpty())
        volume.fileSystemType = type;
    if (!volume.readable)
        return;

    QByteArray descriptor;
    if (probed.readable && (isDiscType(type) || isIsoDateUuid(volume.uuid)))
        descriptor = readIsoPrimaryDescriptor(path);
    // An unmounted disc known only by its links has no type yet; the date-shaped UUID shows that
    // it is ISO 9660 and leads to the hash rule. This changes only the local type, not the
    // volume's field.
    if (type.isEmpty() && isIsoDateUuid(volume.uuid))
        type = QStringLiteral("iso9660");
    volume.serial = serialFor(type, volume.uuid, descriptor, &volume.serialRule);
}

// The rules are tried from the most specific to the UUID prefix. A FAT or NTFS UUID of the wrong
// length returns empty at once instead of falling through; rule may be null and is None whenever
// the result is empty.
QString serialFor(const QString &fileSystemType, const QString &uuid,
                  const QByteArray &isoDescriptor, SerialRule *rule)
{
    SerialRule dummy;
    SerialRule &used = rule ? *rule : dummy;
    used = SerialRule::None;
    const QString type = fileSystemType.toLower();
    const QString digits = hexDigits(uuid);

    static const QSet<QString> fatTypes = {
        QStringLiteral("vfat"),  QStringLiteral("msdos"), QStringLiteral("fat"),
        QStringLiteral("fat12"), QStringLiteral("fat16"), QStringLiteral("fat32"),
        QStringLiteral("exfat"),
    };
    if (fatTypes.contains(type)) {
        if (digits.size() != 8)
            return {};
        used = SerialRule::FatSerial;
        return digits;
    }
    if (type == QLatin1String("ntfs") || type == QLatin1String("ntfs3")) {
        if (digits.size() != 16)
            return {};
        used = SerialRule::NtfsLowDigits;
        // "0123456789ABCDEF" gives "89ABCDEF".
        return digits.right(8);
    }
    // A descriptor of any other size, also an empty one, is passed over: ISO 9660 then goes to the
    // hash rule and UDF to the prefix rule.
    if (isDiscType(type) && isoDescriptor.size() == kSectorSize) {
        used = SerialRule::IsoDescriptor;
        return descriptorChecksum(isoDescriptor);
    }
    if (type == QLatin1String("iso9660") && !uuid.isEmpty()) {
        used = SerialRule::IsoUuidHash;
        // Hashes the whole date text. The prefix rule would give "20010305" for
        // "2001-03-05-14-07-09-00" and the same for any other disc made that day.
        return QString::fromLatin1(QCryptographicHash::hash(uuid.toUtf8(), QCryptographicHash::Md5)
                                       .toHex()
                                       .left(8)
                                       .toUpper());
    }
    // Also catches an empty UUID and one with characters other than hex digits, for which digits
    // is empty.
    if (digits.size() < 8)
        return {};
    used = SerialRule::UuidPrefix;
    return digits.left(8);
}

QString descriptorChecksum(const QByteArray &descriptor)
{
    std::array<quint8, 4> sums{};
    // The cast back to quint8 drops the carry, so columns do not affect each other: 0xFF + 0x02
    // leaves 0x01. The bytes 01 02 03 04 05 give the columns 06 02 03 04 and the text "06020304".
    for (qsizetype i = 0; i < descriptor.size(); ++i)
        sums[size_t(i % 4)] = quint8(sums[size_t(i % 4)] + quint8(descriptor.at(i)));
    const quint32 serial =
        quint32(sums[0]) << 24 | quint32(sums[1]) << 16 | quint32(sums[2]) << 8 | sums[3];
    // Padded to eight digits, so a first column below 0x10 keeps its leading zero.
    return QStringLiteral("%1").arg(serial, 8, 16, QLatin1Char('0')).toUpper();
}

QByteArray readIsoPrimaryDescriptor(const QString &devicePath)
{
    QFile device(devicePath);
    if (!device.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return {};
    // Looks at sectors 16 to 47 at most, so an image without a terminator cannot keep the search
    // going. Descriptors of other types, such as a boot record, are passed over.
    for (int i = 0; i < kMaxDescriptors; ++i) {
        if (!device.seek(qint64(kFirstDescriptorSector + i) * kSectorSize))
            return {};
        const QByteArray sector = device.read(kSectorSize);
        // Byte 0 is the descriptor type and bytes 1 to 5 the mark "CD001". A short read or a
        // missing mark ends the search, as for a UDF disc without an ISO 9660 part.
        if (sector.size() != kSectorSize || sector.mid(1, 5) != "CD001")
            return {};
        const auto type = quint8(sector.at(0));
        if (type == 1)
            return sector;
        if (type == 255)
            return {}; // the set ends without a primary descriptor
    }
    return {};
}

} // namespace Volumes
