// All in One end to end: SANE's test scanner through our bridge, three copies on the test
// scheduler's file queue, then the page saved.

#include "tests/harness/gui_test.h"
#include "tests/output/print/print_job_support.h"

#include "formats/imageio/image_io.h"
#include "platform/controls/up_down.h"
#include "platform/view/image_view.h"

#include <QComboBox>
#include <QTemporaryDir>

#include <cstdlib>

namespace {

// The source manager is pointed at the SANE bridge with SANE's config and its colour pattern;
// FWork gives each test a temporary directory.
class TAllInOneTest : public TGuiTest {
protected:
    void SetUp() override
    {
        TGuiTest::SetUp();
        setenv("NUMERAK_TWAIN_DSM", NUMERAK_SANE_DSM, 1);
        setenv("SANE_CONFIG_DIR", NUMERAK_SANE_CONFIG, 1);
        setenv("NUMERAK_SANE_OPTIONS", "test-picture=Color pattern", 1);
    }
    QTemporaryDir FWork;
};

TEST_F(TAllInOneTest, ScansPrintsThreeCopiesAndSaves)
{
    std::unique_ptr<TForm1> form = CreateForm();
    // After this click the source list must show SANE's test scanner.
    Call(*form, &TForm1::Activerlescanner1Click);
    ASSERT_GT(form->ComboBox1->count(), 0) << "SANE's test backend is not listed";
    // The 50 typed here is the resolution the saved file must report.
    form->ComboBox3->setEditText("50");
    // Three copies: one print job each, counting down to 1.
    form->UpDown1->SetPosition(3);

    const QString path = FWork.filePath("capture.tif");
    // The save dialog's answer is queued before the scan starts.
    Script().ChooseSave(path);
    // Existing job files are recorded so NewJobs counts only this scan's jobs.
    const QStringList before = JobFiles();
    Call(*form, &TForm1::SpeedButton7Click);

    ASSERT_EQ(form->DocumentCount(), 1);
    const TImageIO& scanned = form->ActiveView()->IO();
    EXPECT_GT(scanned.Params.Width, 0);
    const QStringList jobs = NewJobs(before);
    ASSERT_EQ(jobs.size(), 3);
    for (const QString& job : jobs) EXPECT_EQ(PageCount(job), 1) << job.toStdString();
    EXPECT_EQ(form->UpDown1->Position(), 1) << "the spin button counted down";

    // The title names the saved file.
    EXPECT_EQ(form->windowTitle(), "Numerak! 3.0 : " + path);
    TImageIO saved;
    saved.LoadFromFile(path.toStdString());
    EXPECT_FALSE(saved.Aborting);
    EXPECT_EQ(saved.Params.Width, form->LastImageWidth);
    EXPECT_EQ(saved.Params.Height, form->LastImageHeight);
    EXPECT_EQ(saved.Params.DpiX, 50);
}

}  // namespace
