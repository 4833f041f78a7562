#pragma once

#include "frame/mdichild.h"

#include <QString>

// A plain child window for the frame tests: a caption, a form tag, an
// optional file name and a switch that makes it refuse to close.
class TestWindow : public MdiChild
{
public:
    explicit TestWindow(const QString &title, int tag = 0, const QString &file = QString(),
                        bool editor = false)
        : m_tag(tag), m_file(file), m_editor(editor)
    {
        setWindowTitle(title);
        resize(200, 120);
    }

    int formTag() const override { return m_tag; }
    QString listFileName() const override { return m_file.isEmpty() ? windowTitle() : m_file; }
    bool isEditorWindow() const override { return m_editor; }
    bool queryClose() override
    {
        ++closeAsked;
        return !refuseClose;
    }

    bool refuseClose = false;
    int closeAsked = 0;

private:
    int m_tag;
    QString m_file;
    bool m_editor;
};
