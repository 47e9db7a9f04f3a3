// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
// The panel's keys as the key map dispatches them, over a real history: what each
// does to the selection, the history, the preview and the panel.
#include "fakes/fakeapplicationdirectory.h"
#include "model/clipboarditemlistmodel.h"
#include "modelharness.h"
#include "ui/clipboardstrip.h"
#include "ui/hoverpreview.h"
#include "ui/panelkeyboard.h"

#include <QSignalSpy>
#include <QTest>

using namespace brisklet;
using namespace brisklet::test;

class TestPanelKeyboard : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void arrowsHomeAndEndInTwoRows();
    void returnPastesButNeverOnTheSettingsPage();
    void altDigitPastesThatPlaceOfTheStrip();
    void typingStartsASearch();
    void deleteAndPinActOnTheSelectedItem();
    void spaceShowsAPreviewThatFollowsTheSelection();
    void releasingCtrlKeepsTheMultiSelection();
    void shiftArrowsMultiSelectAndReturnPastesThem();
    void escapeTakesOneThingAwayAtATime();

private:
    bool press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString &text = {})
    {
        return m_keyboard->handleKey(key, modifiers, text, nullptr);
    }
    QString selected() const { return m_harness->model->selectedItemID().value_or(QString()); }

    std::unique_ptr<Harness> m_harness;
    FakeApplicationDirectory m_applications;
    std::unique_ptr<ClipboardItemListModel> m_items;
    std::unique_ptr<ClipboardStrip> m_strip;
    std::unique_ptr<HoverPreview> m_preview;
    std::unique_ptr<PanelKeyboard> m_keyboard;
    int m_pastes = 0;
    int m_folds = 0;
    QStringList m_pastedSelections; // what each paste found selected
};

void TestPanelKeyboard::init()
{
    m_harness = std::make_unique<Harness>();
    ClipboardStore &store = m_harness->fixture.store();
    // Listed newest first: a b c d e.
    const QStringList texts{"e", "d", "c", "b", "a"};
    for (int i = 0; i < texts.size(); ++i)
        QVERIFY(store.insertItem(textItem(texts[i], "text " + texts[i], 1'700'000'000 + i)));
    ClipboardPanelModel &model = m_harness->start();
    m_items = std::make_unique<ClipboardItemListModel>(model, m_applications, m_harness->clock);
    m_strip = std::make_unique<ClipboardStrip>(model, *m_items);
    m_preview = std::make_unique<HoverPreview>(model, *m_strip, m_harness->scheduler);
    m_keyboard = std::make_unique<PanelKeyboard>(model, *m_preview);
    m_pastes = m_folds = 0;
    m_pastedSelections.clear();
    m_keyboard->onPaste = [this] {
        ++m_pastes;
        QStringList chosen = ids(m_harness->model->multiSelectedItems());
        m_pastedSelections << (chosen.isEmpty() ? selected() : chosen.join('+'));
    };
    m_keyboard->onFold = [this] { ++m_folds; };
    QCOMPARE(selected(), "a");
}

void TestPanelKeyboard::cleanup()
{
    m_keyboard.reset();
    m_preview.reset();
    m_strip.reset();
    m_items.reset();
    m_harness.reset();
}

void TestPanelKeyboard::arrowsHomeAndEndInTwoRows()
{
    // One row: Up and Down have nowhere to go.
    QVERIFY(press(Qt::Key_Down));
    QCOMPARE(selected(), "a");
    // Two rows: columns a/b, c/d, e.
    m_harness->model->settings()->set_usesTwoRowClipboardLayout(true);
    struct Step {
        Qt::Key key;
        const char *then;
    };
    for (const Step step :
         {Step{Qt::Key_Down, "b"}, Step{Qt::Key_Down, "b"}, Step{Qt::Key_Right, "c"}, Step{Qt::Key_Up, "c"},
          Step{Qt::Key_Down, "d"}, Step{Qt::Key_Up, "c"}, Step{Qt::Key_End, "e"}, Step{Qt::Key_Down, "e"},
          Step{Qt::Key_Left, "d"}, Step{Qt::Key_Home, "a"}}) {
        QVERIFY(press(step.key));
        QCOMPARE(selected(), step.then);
    }
}

void TestPanelKeyboard::returnPastesButNeverOnTheSettingsPage()
{
    QVERIFY(press(Qt::Key_Return));
    QVERIFY(press(Qt::Key_Enter, Qt::KeypadModifier));
    QCOMPARE(m_pastes, 2);
    m_harness->model->setShowingSettings(true);
    // Taken (nothing behind the page sees it) and pasting nothing.
    QVERIFY(press(Qt::Key_Return));
    QVERIFY(press(Qt::Key_Enter, Qt::KeypadModifier));
    QCOMPARE(m_pastes, 2);
    QVERIFY(m_harness->model->isShowingSettings());
}

void TestPanelKeyboard::altDigitPastesThatPlaceOfTheStrip()
{
    m_harness->model->setMultiSelectActive(true);
    m_harness->model->toggleMultiSelection("d");
    QVERIFY(press(Qt::Key_2, Qt::AltModifier));
    QCOMPARE(m_pastedSelections, QStringList{"b"}); // that one item, not the multi-selection
    m_harness->model->setSearchText("text d");
    QVERIFY(press(Qt::Key_1, Qt::AltModifier)); // the strip as shown: the search's first
    QVERIFY(press(Qt::Key_9, Qt::AltModifier)); // no ninth item: nothing
    QCOMPARE(m_pastedSelections, (QStringList{"b", "d"}));
}

void TestPanelKeyboard::typingStartsASearch()
{
    QSignalSpy opened(m_keyboard.get(), &PanelKeyboard::searchRequested);
    QVERIFY(press(Qt::Key_C, Qt::ShiftModifier, "C"));
    QCOMPARE(m_harness->model->searchText(), "C");
    QCOMPARE(opened.size(), 1);
    QCOMPARE(ids(m_harness->model->visibleItems()), QStringList{"c"}); // ASCII case folds
    // Ctrl+F opens the field without typing; other Ctrl keys and Space type nothing.
    QVERIFY(press(Qt::Key_F, Qt::ControlModifier, "\x06"));
    QCOMPARE(opened.size(), 2);
    QVERIFY(!press(Qt::Key_K, Qt::ControlModifier, "\x0b"));
    QVERIFY(press(Qt::Key_Space, Qt::NoModifier, " "));
    QCOMPARE(m_harness->model->searchText(), "C");
    QCOMPARE(opened.size(), 2);
}

void TestPanelKeyboard::deleteAndPinActOnTheSelectedItem()
{
    QVERIFY(press(Qt::Key_Right));
    QVERIFY(press(Qt::Key_Delete));
    QCOMPARE(ids(m_harness->items()), (QStringList{"a", "c", "d", "e"}));
    QCOMPARE(selected(), "c");
    QVERIFY(press(Qt::Key_P, Qt::ControlModifier, "\x10"));
    QCOMPARE(ids(m_harness->items()), (QStringList{"c", "a", "d", "e"})); // pinned first
    QVERIFY(m_harness->model->selectedItemIsPinned());
    QVERIFY(press(Qt::Key_P, Qt::ControlModifier, "\x10"));
    QVERIFY(!m_harness->model->selectedItemIsPinned());
}

void TestPanelKeyboard::spaceShowsAPreviewThatFollowsTheSelection()
{
    QVERIFY(press(Qt::Key_Space, Qt::NoModifier, " "));
    QCOMPARE(m_preview->itemID(), "a"); // at once, no resting pointer needed
    QVERIFY(press(Qt::Key_Right));
    QCOMPARE(m_preview->itemID(), "b");
    QCOMPARE(m_preview->anchor(), QRectF(164, 5, 136, 74));
    QVERIFY(press(Qt::Key_Space, Qt::NoModifier, " "));
    QVERIFY(m_preview->itemID().isEmpty());
    // Multi-selection keeps previews away, the keyboard's too.
    QVERIFY(press(Qt::Key_Space, Qt::NoModifier, " "));
    QVERIFY(press(Qt::Key_Right, Qt::ShiftModifier));
    QVERIFY(m_preview->itemID().isEmpty());
}

void TestPanelKeyboard::releasingCtrlKeepsTheMultiSelection()
{
    ClipboardPanelModel &model = *m_harness->model;
    m_keyboard->handleControlModifier(true);
    QVERIFY(model.isMultiSelectActive());
    m_strip->pressItem("b", true);
    m_strip->pressItem("d", true);
    m_keyboard->handleControlModifier(false);
    QCOMPARE(model.multiSelectedItemIDs(), (QSet<QString>{"b", "d"}));
    QVERIFY(press(Qt::Key_Return));
    QCOMPARE(m_pastedSelections, QStringList{"b+d"});
    // A plain click ends it and selects the one tile.
    QVERIFY(!m_strip->pressItem("c", false));
    QVERIFY(model.multiSelectedItemIDs().isEmpty());
    QVERIFY(!model.isMultiSelectActive());
    QCOMPARE(selected(), "c");
    // Ctrl pressed and let go with nothing picked leaves no mode behind.
    m_keyboard->handleControlModifier(true);
    m_keyboard->handleControlModifier(false);
    QVERIFY(!model.isMultiSelectActive());
}

void TestPanelKeyboard::shiftArrowsMultiSelectAndReturnPastesThem()
{
    QVERIFY(press(Qt::Key_Right));
    QVERIFY(press(Qt::Key_Right, Qt::ShiftModifier));
    QVERIFY(press(Qt::Key_Right, Qt::ShiftModifier));
    QCOMPARE(selected(), "d");
    QVERIFY(press(Qt::Key_Return));
    QCOMPARE(m_pastedSelections, QStringList{"b+c+d"});
}

void TestPanelKeyboard::escapeTakesOneThingAwayAtATime()
{
    ClipboardPanelModel &model = *m_harness->model;
    model.setSearchText("text");
    QVERIFY(press(Qt::Key_Right, Qt::ShiftModifier));
    QVERIFY(press(Qt::Key_Space, Qt::NoModifier, " ")); // kept away by the multi-selection
    model.setShowingSettings(true);

    QVERIFY(press(Qt::Key_Escape));
    QVERIFY(!model.isShowingSettings());
    QCOMPARE(model.multiSelectedItemIDs().size(), 2);
    QVERIFY(press(Qt::Key_Escape));
    QVERIFY(model.multiSelectedItemIDs().isEmpty());
    QCOMPARE(model.searchText(), "text");
    QVERIFY(press(Qt::Key_Space, Qt::NoModifier, " "));
    QVERIFY(!m_preview->itemID().isEmpty());
    QVERIFY(press(Qt::Key_Escape));
    QVERIFY(m_preview->itemID().isEmpty());
    QCOMPARE(model.searchText(), "text");
    QVERIFY(press(Qt::Key_Escape));
    QCOMPARE(model.searchText(), "");
    QCOMPARE(m_folds, 0);
    QVERIFY(press(Qt::Key_Escape));
    QCOMPARE(m_folds, 1);
}

QTEST_GUILESS_MAIN(TestPanelKeyboard)
#include "tst_panelkeyboard.moc"
