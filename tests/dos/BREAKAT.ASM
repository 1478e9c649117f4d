; BREAKAT.COM N [C] - stays resident and, at the N-th write (INT 21h 40h) of any program
; after it, raises INT 1Bh as the BIOS does for Ctrl-Break, or with C INT 23h as DOS does
; for a Ctrl-C it finds, once. For the tests of QUORVANE.EXE in dosbox only: a sysop's
; Ctrl-Break or Ctrl-C at a known point of a run.
        cpu     386
        org     100h
start:
        jmp     install

old21:  dd      0
count:  dw      0

int21:
        cmp     ah, 40h
        jne     .chain
        cmp     word [cs:count], 0
        je      .chain
        dec     word [cs:count]
        jnz     .chain
        db      0CDh                    ; INT n
.vector: db     1Bh
.chain:
        jmp     far [cs:old21]
resident_end:

install:
        mov     si, 81h
        xor     bx, bx
.skip:
        lodsb
        cmp     al, ' '
        je      .skip
.digit:
        cmp     al, '0'
        jb      .done
        cmp     al, '9'
        ja      .done
        sub     al, '0'
        movzx   cx, al
        imul    bx, bx, 10
        add     bx, cx
        lodsb
        jmp     .digit
.done:
        mov     [count], bx
.letter:
        cmp     al, ' '
        jne     .letter_done
        lodsb
        jmp     .letter
.letter_done:
        and     al, 0DFh
        cmp     al, 'C'
        jne     .hook
        mov     byte [int21.vector], 23h
.hook:
        mov     ax, 3521h
        int     21h
        mov     [old21], bx
        mov     [old21 + 2], es
        mov     ax, 2521h
        mov     dx, int21
        int     21h
        mov     dx, (resident_end - start + 100h + 15) / 16
        mov     ax, 3100h
        int     21h
