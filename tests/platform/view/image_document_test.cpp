#include "platform/proc/image_proc.h"
#include "platform/view/image_document.h"
#include "platform/view/image_view.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A 3 × 2 image whose top-left pixel is red, the rest white.
void MakeImage(TIEBitmap& b)
{
    b.Allocate(3, 2, ipf24RGB);
    b.Fill(0xFF);
    b.ScanLine(0)[0] = 0;
    b.ScanLine(0)[1] = 0;
}

}  // namespace

// A document works without any window: its processor turns and undoes, its I/O component
// saves and loads it and keeps its resolution.
TEST(ImageDocument, LoadsSavesAndProcessesWithoutAWindow)
{
    TImageDocument doc(nullptr, 96, 96, CreateRGB(1, 2, 3));
    MakeImage(doc.IEBitmap());
    doc.Proc().Rotate(90, false, ierFast, doc.Proc().Background);
    EXPECT_EQ(doc.IEBitmap().Width(), 2);
    EXPECT_EQ(doc.IEBitmap().Height(), 3);
    ASSERT_TRUE(doc.Proc().CanUndo());
    doc.Proc().Undo();
    EXPECT_EQ(doc.IEBitmap().Width(), 3);

    QTemporaryDir dir;
    const std::string file = QDir(dir.path()).filePath("page.bmp").toStdString();
    doc.IO().Params.DpiX = doc.IO().Params.DpiY = 300;
    doc.IO().SaveToFile(file);
    ASSERT_FALSE(doc.IO().Aborting);
    TImageDocument other(nullptr, 96, 96, {});
    other.IO().LoadFromFile(file);
    ASSERT_FALSE(other.IO().Aborting);
    int dpiX = 0, dpiY = 0;
    other.GetResolution(dpiX, dpiY);
    EXPECT_EQ(dpiX, 300);
    EXPECT_EQ(other.IEBitmap().Width(), 3);
    EXPECT_EQ(other.IEBitmap().ScanLine(0)[2], 0xFF);  // red stays red
    EXPECT_EQ(other.IEBitmap().ScanLine(0)[0], 0);
}

// The view reaches its document: same bitmap, the tag is the document's modified flag, and
// the processor works on the view's selection.
TEST(ImageDocument, ViewShowsItsDocument)
{
    TImageView view;
    EXPECT_EQ(&view.IEBitmap(), &view.Document().IEBitmap());
    view.Tag = 1;
    EXPECT_EQ(view.Document().Modified, 1);
    view.Document().Modified = 0;
    EXPECT_FALSE(view.IsModified());

    MakeImage(view.IEBitmap());
    view.Update();
    view.SetSelection(QRect(1, 0, 2, 2));
    EXPECT_EQ(view.Proc().WorkRect(), QRect(1, 0, 2, 2));
    view.SetViewBackground(CreateRGB(9, 8, 7));
    EXPECT_EQ(view.Document().ViewBackground(), CreateRGB(9, 8, 7));
}
