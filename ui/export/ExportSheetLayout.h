#pragma once

#include <QAbstractButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace tl::ui {

// Sets a control from the model without its signal, so a refresh never writes
// back.
inline void setCheckedQuietly(QAbstractButton& button, bool checked)
{
    const QSignalBlocker blocker(button);
    button.setChecked(checked);
}

// A column of the export sheet's parts, flush with its owner.
inline QVBoxLayout* sheetColumn(QWidget* owner, int spacing)
{
    auto* layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

} // namespace tl::ui
