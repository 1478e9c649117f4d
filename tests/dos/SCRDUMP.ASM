; SCRDUMP.COM FILE - writes the 4000 bytes of the text screen (B800:0, 80x25 cells of a
; byte and an attribute) to FILE, for the tests of QUORVANE.EXE in dosbox only.
        org     100h
        mov     si, 81h
.skip:
        lodsb
        cmp     al, ' '
        je      .skip
        lea     dx, [si - 1]
.name:
        cmp     al, 0Dh
        je      .named
        lodsb
        jmp     .name
.named:
        mov     byte [si - 1], 0
        mov     ah, 3Ch                 ; create
        xor     cx, cx
        int     21h
        jc      .fail
        mov     bx, ax
        push    ds
        mov     ax, 0B800h
        mov     ds, ax
        xor     dx, dx
        mov     cx, 4000
        mov     ah, 40h
        int     21h
        pop     ds
        mov     ah, 3Eh
        int     21h
        mov     ax, 4C00h
        int     21h
.fail:
        mov     ax, 4C01h
        int     21h
