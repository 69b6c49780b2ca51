#pragma once

#include <QDialog>
#include <QString>
#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

// "База устройств на сервере...": the engineer gives the registry's PostgreSQL URI and may try it
// with "Проверить" before taking it. The password is not kept by the program: the hint says where
// libpq finds it (~/.pgpass, a service file, PGPASSWORD).
class ServerDatabaseDialog : public QDialog {
    Q_OBJECT
public:
    // Tries a URI; nothing when the registry can be used, or the reason (without the password).
    using Check = std::function<std::optional<QString>(const QString &uri)>;

    explicit ServerDatabaseDialog(const QString &uri, QWidget *parent = nullptr, Check check = {});

    QString uri() const;
    // The "Проверить" button: the result stands under the address, green or red.
    void CheckClick();

    QLineEdit *uriEdit() const { return uri_; }
    QPushButton *checkButton() const { return check_button_; }
    QLabel *resultLabel() const { return result_; }

private:
    void showResult(const QString &text, bool ok);
    void fitToResult();

    Check check_;
    QLineEdit *uri_;
    QPushButton *check_button_;
    QPushButton *ok_button_;
    QLabel *result_;
};
