; SETTICKS.COM HH:MM - sets the time of day that DOSBox's DOS reads (INT 21h 2Ch) by
; writing the BIOS's tick count at 0040:006C, since DOSBox ignores INT 21h 2Dh. The count
; is the first tick at or after HH:MM:00 (1573040 ticks a day), so that DOS reads HH:MM:00
; and a few hundredths. For the tests of QUORVANE.EXE in dosbox only.
        cpu     386
        org     100h
        mov     si, 81h
        call    number
        imul    bx, ax, 60              ; hours as minutes
        inc     si                      ; the ":"
        call    number
        add     ax, bx
        movzx   eax, ax
        imul    eax, eax, 60            ; seconds of the day
        mov     ecx, 1573040
        mul     ecx                     ; EDX:EAX = seconds * ticks a day
        mov     ecx, 86400
        add     eax, 86399
        adc     edx, 0
        div     ecx                     ; rounded up
        push    0040h
        pop     es
        cli
        mov     [es:006Ch], eax
        mov     byte [es:0070h], 0      ; no midnight pending
        sti
        mov     ax, 4C00h
        int     21h

; Two decimal digits at DS:SI (spaces before them passed over) into AX.
number:
        lodsb
        cmp     al, ' '
        je      number
        sub     al, '0'
        mov     ah, 10
        mul     ah
        mov     dl, al
        lodsb
        sub     al, '0'
        add     al, dl
        xor     ah, ah
        ret
