#pragma once

#include <QByteArray>
#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>

// The drives of the machine as a program that thinks in drive letters sees
// them: every mounted file system that holds files and every optical drive
// (with or without a disc), each with a drive type, a volume label, an
// 8-digit volume serial and a pseudo drive letter that stays with the drive
// from run to run, so catalogue files keep their "X:\..." paths.
//
// Mounts come from <proc>/self/mountinfo, optical drives from
// <sys>/class/block/sr*, labels and UUIDs from libblkid probing the device
// node (or, where the node cannot be read, from the links of <dev>/disk).
// Every root can be pointed elsewhere, so tests run on fixture trees and on
// image files in place of device nodes.
namespace Volumes {

// The system's drive types, numbered as the program's drive type texts are.
enum class DriveType {
    Unknown = 0,
    NoRootDir = 1,
    Removable = 2,
    Fixed = 3,
    Remote = 4,
    CdRom = 5,
    RamDisk = 6,
};

struct Roots
{
    QString proc = QStringLiteral("/proc");
    QString sys = QStringLiteral("/sys");
    // Device nodes: the device "/dev/sdb1" is read as <dev>/sdb1.
    QString dev = QStringLiteral("/dev");
    // The by-uuid and by-label links, for devices that cannot be read.
    QString devDisk = QStringLiteral("/dev/disk");

    // Where a device named by the mount table is read; empty for sources
    // that are not device nodes (network shares, tmpfs ...).
    QString devicePath(const QString &device) const;
};

// One mounted file system that holds files.
struct Mount
{
    QString mountRoot;
    QString device; // the mount table's source ("/dev/sdb1", "server:/export")
    QString fileSystemType;
    DriveType type = DriveType::Fixed;
};

// The mounts that hold files, in mount order, one per file system (a bind
// mount of one already listed is left out). Pseudo file systems (proc, sysfs,
// cgroup, autofs ...), memory file systems of the system's own folders (/run,
// /dev ...) and read-only package images (squashfs ...) are left out.
QList<Mount> readMounts(const Roots &roots);

// Which rule gave a volume its serial.
enum class SerialRule {
    None,          // no serial: the volume could not be read or has no UUID
    FatSerial,     // FAT and exFAT: the serial the UUID spells ("1234-ABCD")
    NtfsLowDigits, // NTFS: the low 8 of its 16 digits
    IsoDescriptor, // ISO 9660 (and UDF with an ISO 9660 part): the checksum of
                   // the primary volume descriptor, read from the device
    IsoUuidHash,   // ISO 9660 whose device cannot be read: the first 8 hex
                   // digits of the MD5 of its UUID text ("2001-03-05-14-07-09-00")
    UuidPrefix,    // any other: the first 8 hex digits of the UUID
};

struct Volume
{
    QChar letter;
    DriveType type = DriveType::Unknown;
    // Empty while an optical drive holds no mounted disc.
    QString mountRoot;
    QString device;
    QString fileSystemType;
    // Network drives: the share, as the mount table names it.
    QString remoteName;

    // Filled by probe().
    bool probed = false;
    bool readable = false; // the device (or its disk links) told what it holds
    QString label;
    QString uuid;
    QString serial; // 8 upper-case hex digits; empty when there is none
    SerialRule serialRule = SerialRule::None;

    bool isMounted() const { return !mountRoot.isEmpty(); }
};

// Gives each drive a letter A..Z and keeps it: the letters are stored under
// "Software\Quib\DriveLetters" of the current user's registry. A drive seen
// before keeps its letter; a new one takes the first free letter from C on
// (A and B last); when all are taken it takes the letter of a drive that is
// not there now. At most 26 drives get a letter.
class DriveLetters
{
public:
    // identities: one text per drive ("/dev/sr0" for an optical drive, the
    // mount root for the others), in the order new drives take letters.
    // Returns the letter of each, a null QChar for a drive beyond 26.
    static QList<QChar> assign(const QStringList &identities);
};

// Every drive, in letter order, not yet probed: mounts that hold files and
// the optical drives of <sys>/class/block/sr*, mounted or not.
QList<Volume> listVolumes(const Roots &roots = {});

// Reads the volume's label, UUID and serial from its device (or the disk
// links). Network drives and memory file systems have neither.
void probe(Volume &volume, const Roots &roots = {});

// The serial rules, by file system type and UUID; isoDescriptor is the
// primary volume descriptor (2048 bytes) when the device could be read.
QString serialFor(const QString &fileSystemType, const QString &uuid,
                  const QByteArray &isoDescriptor, SerialRule *rule = nullptr);

// The classic checksum of an ISO 9660 volume descriptor: the bytes summed in
// four columns (byte i into column i mod 4, each column kept to 8 bits),
// the columns read as one 32-bit number, as 8 upper-case hex digits.
QString descriptorChecksum(const QByteArray &descriptor);

// The primary volume descriptor of an ISO 9660 device or image; empty when
// it cannot be read or holds none.
QByteArray readIsoPrimaryDescriptor(const QString &devicePath);

} // namespace Volumes
