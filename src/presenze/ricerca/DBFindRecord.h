// The record search of the attendance window: a record of a table chosen by its description,
// as when a causale is added to an employee.

#pragma once

#include "JSON/errors.h"

#include <QObject>

class QWidget;
class TField;
class TMemTable;

// An error of FindRecord: the table or its fields are not what the finder needs.
class EDBFindRecord : public TError {
public:
    using TError::TError;
};

// Lets the user choose one record of a table in the record search dialog. The table must be
// open and have an integer column "ID"; the dialog shows the code and description columns
// of its visible rows. A confirmed choice moves the table onto the chosen record.
class TDBFindRecord : public QObject {
    Q_OBJECT
public:
    // The dialog is modal over `parent`.
    explicit TDBFindRecord(QWidget* parent = nullptr);

    TMemTable* DataSet() const { return FDataSet; }
    void setDataSet(TMemTable* dataSet) { FDataSet = dataSet; }
    TField* FieldCode() const { return FFieldCode; }
    void setFieldCode(TField* field) { FFieldCode = field; }
    TField* FieldDescription() const { return FFieldDescription; }
    void setFieldDescription(TField* field) { FFieldDescription = field; }
    // The user confirmed a choice in the last FindRecord.
    bool Selezionato() const { return FSelezionato; }

    // Shows the dialog, on the record whose "ID" is `CurrentIDValue` when it is above 0.
    // Confirmed: the table moves onto the chosen record. Cancelled: it stays where it was.
    // Raises EDBFindRecord when the table is not open, a field is not one of its columns or
    // it has no "ID".
    void FindRecord(int CurrentIDValue);

private:
    QWidget* FParent;
    TMemTable* FDataSet = nullptr;
    TField* FFieldCode = nullptr;
    TField* FFieldDescription = nullptr;
    bool FSelezionato = false;
};
