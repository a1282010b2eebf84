#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QWidget>

#include <memory>

class AppButton;
class AppTextField;
class ExportPanel;

// Before an account is deleted: what goes, the export offered first, and the business name to type
// exactly before "Delete account" does anything. While an export runs the deletion waits for it.
class DeleteAccountSheet : public QWidget {
    Q_OBJECT
public:
    // `confirmed` turns true when the user asks for the deletion; the sheet then closes.
    DeleteAccountSheet(QString businessName, std::shared_ptr<bool> confirmed, QWidget *parent = nullptr);

    ExportPanel *exportPanel() const { return _export; }
    AppButton *deleteButton() const { return _deleteButton; }
    // True when the typed name allows the deletion and no export is running.
    bool canDelete() const;

private:
    void _update();
    void _confirm();

    QString _businessName;
    std::shared_ptr<bool> _confirmed;
    ExportPanel *_export;
    AppTextField *_nameField;
    AppButton *_deleteButton;
};

// Opens the sheet over `context`'s window; true when the user confirmed the deletion.
QCoro::Task<bool> showDeleteAccountSheet(QWidget *context, QString businessName);
