#pragma once

#include <QTableView>

class LazyQueryModel;

// The grid of a database window: shows the result of the window's query or
// its table. Read-only for now; rows are read from the result as the view
// scrolls towards them.
class DbGrid : public QTableView
{
    Q_OBJECT

public:
    explicit DbGrid(QWidget *parent = nullptr);

    // The result shown (nullptr: nothing); also after the model took a new
    // result, to fit the columns to it.
    void showResult(LazyQueryModel *model);
    LazyQueryModel *result() const { return m_result; }

private:
    LazyQueryModel *m_result = nullptr;
};
