// SPDX-License-Identifier: MIT
#include "platform/gui/win/ShowInstanceWindow_win.h"

#include <QDeadlineTimer>
#include <QThread>
#include <QtEndian>

#include <windows.h>

#include <algorithm>

namespace {

constexpr UINT KShowInstance = WM_USER + 159; // 0x049F
constexpr quint32 KShowInstanceNumber = 0x049F;
constexpr int KRetryPauseMs = 50;

QByteArray PlainMessage()
{
    QByteArray bytes(4, '\0');
    qToBigEndian(KShowInstanceNumber, bytes.data());
    return bytes;
}

LRESULT CALLBACK ShowInstanceProcedure(HWND window, UINT message, WPARAM w, LPARAM l)
{
    const auto* self =
        reinterpret_cast<const TShowInstanceWindow*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self != nullptr) {
        if (message == KShowInstance || (message == WM_SYSCOMMAND && (w & 0xFFF0) == SC_RESTORE)) {
            self->Take(PlainMessage());
            return 0;
        }
        if (message == WM_COPYDATA) {
            const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(l);
            if (data == nullptr || data->cbData < 4 || data->lpData == nullptr)
                return FALSE;
            const QByteArray bytes(static_cast<const char*>(data->lpData),
                                   static_cast<qsizetype>(data->cbData));
            // The number rides in dwData too: both must say the same.
            if (data->dwData != qFromBigEndian<quint32>(bytes.constData()))
                return FALSE;
            return self->Take(bytes) ? TRUE : FALSE;
        }
    }
    return ::DefWindowProcW(window, message, w, l);
}

} // namespace

TShowInstanceWindow::TShowInstanceWindow(const QString& windowClass, const QString& title,
                                         TTake take)
    : FClass(windowClass.toStdWString()), FTake(std::move(take))
{
    const HINSTANCE instance = ::GetModuleHandleW(nullptr);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = ShowInstanceProcedure;
    wc.hInstance = instance;
    wc.lpszClassName = FClass.c_str();
    if (::RegisterClassExW(&wc) == 0 && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        return;
    // Top-level (not message-only), so that FindWindowW sees it; never shown, no task-bar button.
    const std::wstring name = title.toStdWString();
    HWND window = ::CreateWindowExW(WS_EX_TOOLWINDOW, FClass.c_str(), name.c_str(), WS_POPUP, 0, 0,
                                    0, 0, nullptr, nullptr, instance, nullptr);
    if (window == nullptr)
        return;
    ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    // A second start may run at a lower integrity level than this copy.
    ::ChangeWindowMessageFilterEx(window, KShowInstance, MSGFLT_ALLOW, nullptr);
    ::ChangeWindowMessageFilterEx(window, WM_COPYDATA, MSGFLT_ALLOW, nullptr);
    FWindow = window;
}

TShowInstanceWindow::~TShowInstanceWindow()
{
    if (FWindow != nullptr) {
        ::SetWindowLongPtrW(static_cast<HWND>(FWindow), GWLP_USERDATA, 0);
        ::DestroyWindow(static_cast<HWND>(FWindow));
    }
    ::UnregisterClassW(FClass.c_str(), ::GetModuleHandleW(nullptr));
}

bool SendToShowInstanceWindow(const QString& windowClass, const QByteArray& message,
                              int findTimeoutMs, int answerTimeoutMs)
{
    if (message.size() < 4)
        return false;
    const std::wstring name = windowClass.toStdWString();
    const QDeadlineTimer deadline(std::max(findTimeoutMs, 0));
    HWND window = nullptr;
    while ((window = ::FindWindowW(name.c_str(), nullptr)) == nullptr) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(static_cast<unsigned long>(
            std::clamp<qint64>(deadline.remainingTime(), 0, KRetryPauseMs)));
    }
    if (::IsIconic(window))
        ::PostMessageW(window, WM_SYSCOMMAND, SC_RESTORE, 0);
    // This start was given the foreground by the user: it passes it on, so that the running
    // copy may bring its own main window to the front.
    DWORD process = 0;
    ::GetWindowThreadProcessId(window, &process);
    ::AllowSetForegroundWindow(process);
    ::SetForegroundWindow(window);

    const quint32 number = qFromBigEndian<quint32>(message.constData());
    const UINT timeout = static_cast<UINT>(std::max(answerTimeoutMs, 1));
    DWORD_PTR result = 0;
    if (number == KShowInstanceNumber && message.size() == 4)
        return ::SendMessageTimeoutW(window, KShowInstance, 0, 0, SMTO_NORMAL, timeout, &result) !=
               0;
    COPYDATASTRUCT data{};
    data.dwData = number;
    data.cbData = static_cast<DWORD>(message.size());
    data.lpData = const_cast<char*>(message.constData());
    return ::SendMessageTimeoutW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data),
                                 SMTO_NORMAL, timeout, &result) != 0 &&
           result == TRUE;
}
