#pragma once

#include <QObject>
#include <QString>

class CompareApply;
class ProfileCompare;
class QPushButton;
class TMainForm;

// The three profile buttons of the page "Дополнительно": the window's settings saved as a profile,
// a profile's keys loaded into the window (nothing sent to the unit), and the unit compared with
// the window before a write. They sit in the free band under "Об устройстве", so nothing the form
// places moves.
class ProfileButtons : public QObject {
    Q_OBJECT
public:
    // keyFolder: where the credentials key lives, as for the settings file.
    ProfileButtons(TMainForm &form, QString keyFolder);

    // The faults of a refused profile its status line's tooltip lists before "и ещё N".
    static constexpr int ListedRefusals = 20;

    void SaveProfileClick();
    void LoadProfileClick();
    void CompareClick();

private:
    TMainForm &form_;
    QString keyFolder_;
    QString lastProfile_;               // the dialogs propose the last profile saved or loaded
    ProfileCompare *compare_ = nullptr; // made by the first comparison
    CompareApply *apply_ = nullptr;     // its ticks and their write, made with it
};
