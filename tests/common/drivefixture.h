#pragma once

#include "platform/volumes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <cstring>

// A machine's drives in a temporary folder, for the drive layer and the disc
// catalogue: a mount table, block devices in a sysfs tree, device nodes (image
// files or nothing) and the by-uuid and by-label links, with real folders to
// serve as mount roots.
class DriveFixture
{
public:
    DriveFixture() { QVERIFY(m_dir.isValid()); }

    QString path(const QString &relative) const
    {
        return m_dir.path() + QLatin1Char('/') + relative;
    }

    Volumes::Roots roots() const
    {
        Volumes::Roots roots;
        roots.proc = path(QStringLiteral("proc"));
        roots.sys = path(QStringLiteral("sys"));
        roots.dev = path(QStringLiteral("dev"));
        roots.devDisk = path(QStringLiteral("dev/disk"));
        return roots;
    }

    void write(const QString &relative, const QByteArray &content) const
    {
        const QString file = path(relative);
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile out(file);
        QVERIFY2(out.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(file));
        QCOMPARE(out.write(content), content.size());
    }

    // A folder of the fixture that a mount line can name as its mount root.
    QString folder(const QString &relative) const
    {
        const QString dir = path(relative);
        QDir().mkpath(dir);
        return dir;
    }

    // One line of the mount table.
    static QByteArray mountLine(int id, const QString &mountRoot, const QByteArray &type,
                                const QByteArray &source)
    {
        QByteArray root = QFile::encodeName(mountRoot);
        root.replace(' ', "\\040");
        return QByteArray::number(id) + " 1 0:" + QByteArray::number(id) + " / " + root + " rw - " +
               type + ' ' + source + " rw\n";
    }

    void setMounts(const QByteArray &table) const
    {
        write(QStringLiteral("proc/self/mountinfo"), table);
    }

    // A block device the sysfs tree knows (an optical drive "srN" shows up
    // as a drive by this alone).
    void addBlockDevice(const QString &name, bool removable = false) const
    {
        write(QStringLiteral("sys/class/block/") + name + QStringLiteral("/removable"),
              removable ? "1\n" : "0\n");
    }

    // The device node: an image file.
    QString device(const QString &name) const { return path(QStringLiteral("dev/") + name); }

    // A udev link <by>/<name> to the device node name.
    void diskLink(const QString &by, const QString &name, const QString &deviceName) const
    {
        const QString link = path(QStringLiteral("dev/disk/") + by + QLatin1Char('/') + name);
        QDir().mkpath(QFileInfo(link).absolutePath());
        QVERIFY(QFile::link(QStringLiteral("../../") + deviceName, link));
    }

    // An ISO 9660 primary volume descriptor with known bytes: volume "MYDISC",
    // made and changed on 5 March 2001 14:07:09.
    static QByteArray isoDescriptor()
    {
        QByteArray pvd(2048, '\0');
        pvd[0] = 1;
        pvd.replace(1, 5, "CD001");
        pvd[6] = 1;
        pvd.replace(8, 32, QByteArray("LINUX").leftJustified(32, ' '));
        pvd.replace(40, 32, QByteArray("MYDISC").leftJustified(32, ' '));
        auto both32 = [&pvd](int offset, quint32 value) {
            qToLittleEndian(value, pvd.data() + offset);
            qToBigEndian(value, pvd.data() + offset + 4);
        };
        auto both16 = [&pvd](int offset, quint16 value) {
            qToLittleEndian(value, pvd.data() + offset);
            qToBigEndian(value, pvd.data() + offset + 2);
        };
        both32(80, 20);
        both16(120, 1);
        both16(124, 1);
        both16(128, 2048);
        pvd.replace(813, 16, "2001030514070900");
        pvd.replace(830, 16, "2001030514070900");
        pvd[881] = 1;
        return pvd;
    }

    static QByteArray isoImage()
    {
        QByteArray image(16 * 2048, '\0');
        image += isoDescriptor();
        QByteArray terminator(2048, '\0');
        terminator[0] = char(0xFF);
        terminator.replace(1, 5, "CD001");
        terminator[6] = 1;
        image += terminator;
        image += QByteArray(2 * 2048, '\0');
        return image;
    }

    // An NTFS boot sector, its MFT and the $Volume record naming "DATA";
    // volume serial 1122334455667788.
    static QByteArray ntfsImage()
    {
        QByteArray image(128 * 512, '\0');
        char *d = image.data();
        d[0] = char(0xEB);
        d[1] = 0x52;
        d[2] = char(0x90);
        memcpy(d + 3, "NTFS    ", 8);
        qToLittleEndian<quint16>(512, d + 11);
        d[13] = 1;                             // sectors per cluster
        d[21] = char(0xF8);                    // fixed disk
        qToLittleEndian<quint64>(128, d + 40); // sectors
        qToLittleEndian<quint64>(4, d + 48);   // MFT cluster
        qToLittleEndian<quint64>(8, d + 56);   // MFT mirror cluster
        d[64] = char(0xF6);                    // 1024-byte MFT records
        d[68] = 1;
        qToLittleEndian<quint64>(0x1122334455667788ULL, d + 72);
        d[510] = 0x55;
        d[511] = char(0xAA);
        const int mft = 4 * 512;
        memcpy(d + mft, "FILE", 4);
        char *volume = d + mft + 3 * 1024;
        memcpy(volume, "FILE", 4);
        qToLittleEndian<quint16>(56, volume + 20);   // first attribute
        qToLittleEndian<quint32>(1024, volume + 28); // bytes allocated
        char *name = volume + 56;
        qToLittleEndian<quint32>(0x60, name); // volume name
        qToLittleEndian<quint32>(32, name + 4);
        qToLittleEndian<quint32>(8, name + 16);  // value length
        qToLittleEndian<quint16>(24, name + 20); // value offset
        const char16_t label[] = u"DATA";
        for (int i = 0; i < 4; ++i)
            qToLittleEndian<quint16>(label[i], name + 24 + 2 * i);
        qToLittleEndian<quint32>(0xFFFFFFFF, name + 32);
        return image;
    }

private:
    QTemporaryDir m_dir;
};
