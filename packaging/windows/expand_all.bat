@echo off
rem Expands every .nc file of the folder this is started in into the folder
rem exp, with the ncabs-expand.exe that stands beside this file: the absolute
rem program, cycles and calls written out, proven before it is written.
rem
rem   expand_all.bat [X,Y,Z]
rem
rem The start X,Y,Z (each number with a point: 0,0,50.) is given to the
rem programs that need one. Ends with status 1 and the list of the programs
rem that failed, if any did.
setlocal EnableDelayedExpansion
set "tool=%~dp0ncabs-expand.exe"
if not exist "%tool%" (
    echo ncabs-expand.exe is not beside %~nx0. Leave %~nx0 in the ncabs folder and start it from
    echo the folder of your programs, for example: "C:\ncabs\%~nx0" 0,0,50.
    exit /b 1
)
rem cmd splits arguments at commas, so the start is read whole from %*;
rem quotes around it reach ncabs-expand.exe, which reads them away.
set "start=%*"
set "report=%TEMP%\ncabs-expand-report-%RANDOM%.txt"
set count=0
set failed=
if not exist exp mkdir exp
for %%f in (*.nc) do call :expand "%%f"
if exist "%report%" del "%report%"
echo.
if !count! gtr 0 (
    echo !count! program^(s^) failed:!failed!
    exit /b 1
)
echo All programs expanded into exp.
exit /b 0

:expand
echo.
echo === %~1
"%tool%" "%~1" "exp\%~1" > "%report%"
set status=!errorlevel!
type "%report%"
if !status! equ 2 if defined start (
    find "--start X,Y,Z" "%report%" >nul
    if !errorlevel! equ 0 (
        echo === %~1 again, from the start !start!
        "%tool%" --start !start! "%~1" "exp\%~1"
        set status=!errorlevel!
    )
)
if !status! neq 0 (
    set /a count+=1
    set "failed=!failed! %~1"
)
goto :eof
