; QVCALL.COM: the DOS side of quorvane --serve.
;
; The BBS's after-call batch file runs QVCALL in the BBS's working folder, where it would
; run quorvane itself. QVCALL asks the quorvane --serve that runs on the host for this
; folder to make the update of the call that has just ended, waits for its answer, shows
; the run's status screen as the run drew it, and ends with the run's exit status as its
; errorlevel.
;
;   QVCALL [/T:n] [/S:file]
;     /T:n     waits at most n seconds for the answer (1 to 3600; 60 when not given)
;     /S:file  also writes the 4000 bytes of the screen shown to file
;   Errorlevel: the run's exit status; 2 a bad argument; 3 no answer in time; 4 the
;   request or the /S file could not be written, or the answer was damaged.
;
; The files of the bridge lie in the current folder and are named after a number of
; QVCALL's own for this call, seven hexadecimal digits nnnnnnn (the BIOS tick count and
; the timer's counter), so that no answer to an earlier call is ever taken for this one:
;   Qnnnnnnn.RQT  the request while QVCALL writes it
;   Qnnnnnnn.REQ  the request: "QVCALL nnnnnnn" CR LF, 16 bytes
;   Qnnnnnnn.RUN  the request once the server has taken it
;   Qnnnnnnn.ANT  the answer while the server writes it
;   Qnnnnnnn.ANS  the answer, 4017 bytes: "QVCALL nnnnnnn", the exit status, the cursor's
;                 row (1-25) and column (1-80), then the 80x25 cells row by row as
;                 text-mode video memory holds them (the CP437 byte, then the attribute)
; QVCALL removes the answer once it has read it, and its request when no answer came in
; time: after a call the folder holds no file of the bridge.
;
; DOSBox keeps its own listing of a mounted folder and sees a file the host made only
; after it has read the folder again; under DOSBox (Z:\RESCAN.COM exists) QVCALL runs
; RESCAN between its looks for the answer and once more after it, so that the BBS sees the
; new bulletins too. While it waits it gives its time back (INT 2Fh AX=1680h, else INT 28h
; and HLT until the next timer tick).
;
; Build: nasm -f bin -o QVCALL.COM QVCALL.ASM

        cpu     8086
        org     100h

HEADER_SIZE     equ 17
CELLS_SIZE      equ 4000
ANSWER_SIZE     equ HEADER_SIZE + CELLS_SIZE
REQUEST_SIZE    equ 16
DEFAULT_LIMIT   equ 60
LARGEST_LIMIT   equ 3600
SAVE_NAME_ROOM  equ 64
; The BIOS tick count goes back to 0 at midnight, after 1800B0h ticks.
DAY_TICKS_LOW   equ 00B0h
DAY_TICKS_HIGH  equ 0018h

EXIT_BAD_ARGUMENT equ 2
EXIT_NO_ANSWER    equ 3
EXIT_FILE_TROUBLE equ 4

; ---- start ---------------------------------------------------------------------------

start:
        cld
        ; The memory past the file's bytes starts at 0 (the stack in it too).
        mov     di, bss_start
        mov     cx, image_end
        sub     cx, di
        xor     al, al
        rep     stosb
        mov     sp, stack_top
        ; Keep only this program's memory, so that RESCAN can be started.
        mov     bx, image_end
        add     bx, 15
        mov     cl, 4
        shr     bx, cl
        mov     ah, 4Ah
        int     21h

        call    parse_arguments
        jnc     .arguments_taken
        mov     dx, bad_argument_text
        call    print
        mov     dx, usage_text
        call    print
        mov     al, EXIT_BAD_ARGUMENT
        jmp     exit

.arguments_taken:
        cmp     byte [help_asked], 0
        je      .limit_ticks
        mov     dx, usage_text
        call    print
        mov     al, 0
        jmp     exit

        ; The limit in ticks of 1/18.2 s: (n * 182 + 9) / 10, at most 65520.
.limit_ticks:
        mov     ax, [limit]
        mov     cx, 182
        mul     cx
        add     ax, 9
        adc     dx, 0
        mov     cx, 10
        div     cx
        mov     [limit_ticks], ax

        ; Under DOSBox its RESCAN exists.
        mov     ax, 4300h
        mov     dx, rescan_path
        int     21h
        jc      .names
        mov     byte [under_dosbox], 1

.names:
        call    make_number
        mov     di, request_text + 7
        call    put_digits
        mov     di, request_name + 1
        call    put_digits
        mov     di, writing_name + 1
        call    put_digits
        mov     di, answer_name + 1
        call    put_digits

        ; Files of an earlier call that had this number are never taken for this one.
        mov     dx, answer_name
        mov     ah, 41h
        int     21h
        mov     dx, request_name
        mov     ah, 41h
        int     21h

        call    write_request
        jnc     .wait
        mov     dx, request_failed_text
        call    print
        mov     dx, request_name
        call    print
        mov     dx, request_failed_end
        call    print
        mov     al, EXIT_FILE_TROUBLE
        jmp     exit

        ; ---- the wait for the answer ----
.wait:
        call    read_ticks
        mov     [start_low], ax
        mov     [start_high], dx
.look:
        cmp     byte [under_dosbox], 0
        je      .open
        call    rescan
.open:
        mov     ax, 3D00h
        mov     dx, answer_name
        int     21h
        jnc     got_answer
        call    elapsed_ticks
        or      dx, dx
        jnz     no_answer
        cmp     ax, [limit_ticks]
        jae     no_answer
        call    give_time_back
        jmp     .look

; ---- no answer in time: the request goes, one line says so ---------------------------

no_answer:
        mov     dx, request_name
        mov     ah, 41h
        int     21h
        mov     dx, no_answer_text
        call    print
        mov     ax, [limit]
        call    print_number
        mov     dx, no_answer_end
        call    print
        mov     al, EXIT_NO_ANSWER
        jmp     exit

; ---- the answer: read whole, removed, checked, shown ---------------------------------

got_answer:
        mov     bx, ax
        mov     word [answer_length], 0
        mov     ah, 3Fh
        mov     cx, ANSWER_SIZE + 1     ; one byte more: a longer file is no answer
        mov     dx, answer
        int     21h
        jc      .close
        mov     [answer_length], ax
.close:
        mov     ah, 3Eh
        int     21h
        mov     dx, answer_name
        mov     ah, 41h
        int     21h
        cmp     byte [under_dosbox], 0
        je      .check
        call    rescan                  ; the BBS sees the files the run made

.check:
        cmp     word [answer_length], ANSWER_SIZE
        jne     damaged
        mov     si, answer
        mov     di, request_text        ; "QVCALL " and this call's number
        mov     cx, 14
        repe    cmpsb
        jne     damaged
        mov     al, [answer + 15]
        cmp     al, 1
        jb      damaged
        cmp     al, 25
        ja      damaged
        mov     al, [answer + 16]
        cmp     al, 1
        jb      damaged
        cmp     al, 80
        ja      damaged

        call    show_screen
        cmp     byte [save_given], 0
        je      .done
        call    save_screen
        jnc     .done
        mov     dx, save_failed_text
        call    print
        mov     dx, save_name
        call    print
        mov     dx, line_end
        call    print
        mov     al, EXIT_FILE_TROUBLE
        jmp     exit
.done:
        mov     al, [answer + 14]
        jmp     exit

damaged:
        mov     dx, damaged_text
        call    print
        mov     dx, answer_name
        call    print
        mov     dx, damaged_end
        call    print
        mov     al, EXIT_FILE_TROUBLE

exit:
        mov     ah, 4Ch
        int     21h

; ---- the arguments -------------------------------------------------------------------

; Reads the command tail. CF set on a bad argument.
parse_arguments:
        mov     si, 81h
        mov     bl, [80h]
        xor     bh, bh
        add     bx, si
        mov     [tail_end], bx
.next:
        call    skip_blanks
        cmp     si, [tail_end]
        jae     .done
        cmp     byte [si], '/'
        jne     .bad
        inc     si
        cmp     si, [tail_end]
        jae     .bad
        mov     al, [si]
        inc     si
        cmp     al, '?'
        je      .help
        and     al, 0DFh                ; upper case
        cmp     al, 'T'
        je      .limit
        cmp     al, 'S'
        je      .save
.bad:
        stc
        ret
.done:
        cmp     byte [limit_given], 0
        jne     .limit_set
        mov     word [limit], DEFAULT_LIMIT
.limit_set:
        clc
        ret

.help:
        call    at_token_end
        jnc     .bad
        mov     byte [help_asked], 1
        jmp     .next

        ; /T:n, n from 1 to 3600
.limit:
        cmp     byte [limit_given], 0
        jne     .bad
        mov     byte [limit_given], 1
        call    take_colon
        jc      .bad
        xor     bx, bx                  ; the value
        xor     cx, cx                  ; its digits
.digit:
        call    at_token_end
        jc      .digits_done
        mov     al, [si]
        sub     al, '0'
        jb      .bad
        cmp     al, 9
        ja      .bad
        cmp     bx, LARGEST_LIMIT / 10  ; keeps the value at 3609 or less
        ja      .bad
        mov     ah, 0
        push    ax
        mov     ax, bx
        mov     dx, 10
        mul     dx
        pop     bx
        add     bx, ax
        inc     cx
        inc     si
        jmp     .digit
.digits_done:
        jcxz    .bad
        or      bx, bx
        jz      .bad
        cmp     bx, LARGEST_LIMIT
        ja      .bad
        mov     [limit], bx
        jmp     .next

        ; /S:file
.save:
        cmp     byte [save_given], 0
        jne     .bad
        mov     byte [save_given], 1
        call    take_colon
        jc      .bad
        mov     di, save_name
        xor     cx, cx
.name_byte:
        call    at_token_end
        jc      .name_done
        cmp     cx, SAVE_NAME_ROOM
        jae     .bad
        mov     al, [si]
        mov     [di], al
        inc     di
        inc     si
        inc     cx
        jmp     .name_byte
.name_done:
        jcxz    .no_name
        mov     byte [di], 0
        jmp     .next
.no_name:
        stc
        ret

; SI past blanks (spaces, tabs), at most to the tail's end.
skip_blanks:
        cmp     si, [tail_end]
        jae     .done
        cmp     byte [si], ' '
        je      .skip
        cmp     byte [si], 9
        jne     .done
.skip:
        inc     si
        jmp     skip_blanks
.done:
        ret

; CF set when SI is at the end of the tail or at a blank.
at_token_end:
        cmp     si, [tail_end]
        jae     .end
        cmp     byte [si], ' '
        je      .end
        cmp     byte [si], 9
        je      .end
        clc
        ret
.end:
        stc
        ret

; Takes the ":" of an option; CF set when it is not there.
take_colon:
        cmp     si, [tail_end]
        jae     .missing
        cmp     byte [si], ':'
        jne     .missing
        inc     si
        clc
        ret
.missing:
        stc
        ret

; ---- the number of this call ---------------------------------------------------------

; [number_text]: 7 hexadecimal digits of the tick count (21 bits: a day has fewer than
; 2^21 ticks) and the high 7 bits of the timer's counter, which tell two calls within one
; tick apart.
make_number:
        cli
        call    read_ticks_now
        mov     bx, ax
        mov     al, 0                   ; latch channel 0
        out     43h, al
        in      al, 40h
        in      al, 40h                 ; its high byte
        sti
        xchg    ax, bx                  ; DX:AX the ticks, BL the counter's high byte
        mov     cx, 7
.shift:
        shl     ax, 1
        rcl     dx, 1
        loop    .shift
        shr     bl, 1
        or      al, bl
        ; Seven digits from the 28 bits in DX (bits 11-0) and AX.
        mov     di, number_text
        mov     bx, dx
        mov     cl, 8
        call    hex_digit               ; DX bits 11-8
        mov     cl, 4
        call    hex_digit               ; DX bits 7-4
        mov     cl, 0
        call    hex_digit               ; DX bits 3-0
        mov     bx, ax
        mov     cl, 12
        call    hex_digit
        mov     cl, 8
        call    hex_digit
        mov     cl, 4
        call    hex_digit
        mov     cl, 0
        call    hex_digit
        ret

; Stores at DI (and advances it) the digit of BX's four bits from bit CL up.
hex_digit:
        push    bx
        shr     bx, cl
        and     bx, 0Fh
        mov     bl, [hex_digits + bx]
        mov     [di], bl
        inc     di
        pop     bx
        ret

; Copies the 7 digits of the number to DI.
put_digits:
        mov     si, number_text
        mov     cx, 7
        rep     movsb
        ret

; ---- the request ---------------------------------------------------------------------

; Writes Qnnnnnnn.RQT and renames it Qnnnnnnn.REQ, so the server only ever sees a whole
; request. CF set when that failed; nothing is left then.
write_request:
        mov     ah, 3Ch
        xor     cx, cx
        mov     dx, writing_name
        int     21h
        jc      .failed
        mov     bx, ax
        mov     ah, 40h
        mov     cx, REQUEST_SIZE
        mov     dx, request_text
        int     21h
        jc      .close_and_remove
        cmp     ax, REQUEST_SIZE
        jne     .close_and_remove
        mov     ah, 3Eh
        int     21h
        jc      .remove
        mov     ah, 56h
        mov     dx, writing_name
        mov     di, request_name        ; ES = DS
        int     21h
        jc      .remove
        clc
        ret
.close_and_remove:
        mov     ah, 3Eh
        int     21h
.remove:
        mov     ah, 41h
        mov     dx, writing_name
        int     21h
.failed:
        stc
        ret

; ---- time ----------------------------------------------------------------------------

; DX:AX the BIOS tick count.
read_ticks:
        cli
        call    read_ticks_now
        sti
        ret

; The same with interrupts already off.
read_ticks_now:
        push    es
        xor     ax, ax
        mov     es, ax
        mov     ax, [es:046Ch]
        mov     dx, [es:046Eh]
        pop     es
        ret

; DX:AX the ticks since the request was written, over midnight too.
elapsed_ticks:
        call    read_ticks
        sub     ax, [start_low]
        sbb     dx, [start_high]
        jnc     .done
        add     ax, DAY_TICKS_LOW
        adc     dx, DAY_TICKS_HIGH
.done:
        ret

; Gives the rest of this time slice to whoever runs DOS: a multitasker (INT 2Fh AX=1680h
; answers AL=0), else DOS's idle call and a halt until the next interrupt (the timer's
; tick at the latest).
give_time_back:
        mov     ax, 1680h
        int     2Fh
        or      al, al
        jz      .done
        int     28h
        sti
        hlt
.done:
        ret

; ---- DOSBox's RESCAN -----------------------------------------------------------------

; Runs Z:\RESCAN.COM with its standard output on NUL (it says "Drive cache cleared.").
; Nothing is run when the output cannot be put aside.
rescan:
        mov     ah, 45h
        mov     bx, 1
        int     21h
        jc      .done
        mov     [saved_output], ax
        mov     ax, 3D01h
        mov     dx, nul_name
        int     21h
        jc      .put_back
        mov     bx, ax
        mov     cx, 1
        mov     ah, 46h
        int     21h
        pushf
        mov     ah, 3Eh
        int     21h
        popf
        jc      .put_back
        call    run_rescan
.put_back:
        mov     bx, [saved_output]
        mov     cx, 1
        mov     ah, 46h
        int     21h
        mov     bx, [saved_output]
        mov     ah, 3Eh
        int     21h
.done:
        ret

run_rescan:
        mov     [exec_block + 4], cs
        mov     [exec_block + 8], cs
        mov     [exec_block + 12], cs
        mov     [saved_sp], sp
        mov     ax, 4B00h
        mov     dx, rescan_path
        mov     bx, exec_block
        int     21h
        ; DOS may have changed every register but CS and IP.
        cli
        mov     ax, cs
        mov     ss, ax
        mov     sp, [cs:saved_sp]
        sti
        mov     ds, ax
        mov     es, ax
        cld
        ret

; ---- the screen ----------------------------------------------------------------------

; Writes the answer's cells to the text screen, then puts the cursor where the run left
; it. In 80x25 colour text mode on page 0 the cells go straight into video memory; in any
; other mode through the BIOS, cell by cell.
show_screen:
        mov     ah, 0Fh
        int     10h
        mov     [video_page], bh
        mov     [video_columns], ah
        mov     byte [direct_video], 0
        cmp     ah, 80
        jne     .bios
        or      bh, bh
        jnz     .bios
        cmp     al, 3
        je      .rows
        cmp     al, 2
        jne     .bios
.rows:
        ; Rows less one at 0040:0084 (EGA and later; 0 on older adapters, all of 25 rows).
        push    es
        xor     dx, dx
        mov     es, dx
        mov     dl, [es:0484h]
        pop     es
        or      dl, dl
        jz      .direct
        cmp     dl, 24
        jne     .bios
.direct:
        mov     byte [direct_video], 1
        push    es
        mov     ax, 0B800h
        mov     es, ax
        xor     di, di
        mov     si, answer + HEADER_SIZE
        mov     cx, CELLS_SIZE / 2
        rep     movsw
        pop     es
        jmp     set_cursor
.bios:
        mov     si, answer + HEADER_SIZE
        xor     dx, dx                  ; DH row, DL column, from 0
.cell:
        cmp     dl, [video_columns]
        jae     .next
        mov     ah, 02h
        mov     bh, [video_page]
        push    si
        push    dx
        int     10h
        pop     dx
        pop     si
        mov     al, [si]
        mov     bl, [si + 1]
        mov     bh, [video_page]
        mov     cx, 1
        mov     ah, 09h
        push    si
        push    dx
        int     10h
        pop     dx
        pop     si
.next:
        add     si, 2
        inc     dl
        cmp     dl, 80
        jb      .cell
        xor     dl, dl
        inc     dh
        cmp     dh, 25
        jb      .cell
        ; falls through

set_cursor:
        mov     dh, [answer + 15]
        dec     dh
        mov     dl, [answer + 16]
        dec     dl
        mov     bh, [video_page]
        mov     ah, 02h
        int     10h
        ret

; Writes the 4000 bytes now on the screen (read back from video memory, or from the BIOS
; cell by cell) to the /S file. CF set when it could not be written.
save_screen:
        mov     di, shown
        cmp     byte [direct_video], 0
        je      .bios
        push    ds
        mov     ax, 0B800h
        mov     ds, ax
        xor     si, si
        mov     cx, CELLS_SIZE / 2
        rep     movsw
        pop     ds
        jmp     .write
.bios:
        xor     dx, dx
.cell:
        mov     ah, 02h
        mov     bh, [video_page]
        push    di
        push    dx
        int     10h
        pop     dx
        push    dx
        mov     bh, [video_page]
        mov     ah, 08h
        int     10h
        pop     dx
        pop     di
        mov     [di], ax                ; AL the byte, AH the attribute
        add     di, 2
        inc     dl
        cmp     dl, 80
        jb      .cell
        xor     dl, dl
        inc     dh
        cmp     dh, 25
        jb      .cell
        call    set_cursor
.write:
        mov     ah, 3Ch
        xor     cx, cx
        mov     dx, save_name
        int     21h
        jc      .failed
        mov     bx, ax
        mov     ah, 40h
        mov     cx, CELLS_SIZE
        mov     dx, shown
        int     21h
        jc      .close_failed
        cmp     ax, CELLS_SIZE
        jne     .close_failed
        mov     ah, 3Eh
        int     21h
        jc      .failed
        clc
        ret
.close_failed:
        mov     ah, 3Eh
        int     21h
.failed:
        stc
        ret

; ---- output --------------------------------------------------------------------------

; Writes the text at DX, up to its NUL, to standard output.
print:
        mov     si, dx
        xor     cx, cx
.length:
        cmp     byte [si], 0
        je      .write
        inc     si
        inc     cx
        jmp     .length
.write:
        jcxz    .done
        mov     bx, 1
        mov     ah, 40h
        int     21h
.done:
        ret

; Writes AX in decimal.
print_number:
        mov     di, number_end
        mov     byte [di], 0
        mov     bx, 10
.digit:
        xor     dx, dx
        div     bx
        add     dl, '0'
        dec     di
        mov     [di], dl
        or      ax, ax
        jnz     .digit
        mov     dx, di
        jmp     print

; ---- data ----------------------------------------------------------------------------

hex_digits      db '0123456789ABCDEF'
rescan_path     db 'Z:\RESCAN.COM', 0
nul_name        db 'NUL', 0
request_name    db 'Q0000000.REQ', 0
writing_name    db 'Q0000000.RQT', 0
answer_name     db 'Q0000000.ANS', 0
request_text    db 'QVCALL 0000000', 13, 10

; RESCAN's command tail: /A, all drives, where the DOSBox knows it (0.74 takes the
; current drive and passes over the argument).
rescan_tail     db 3, ' /A', 13
blank_fcb       db 0, '           ', 0, 0, 0, 0
exec_block      dw 0                    ; the environment: this program's
                dw rescan_tail, 0
                dw blank_fcb, 0
                dw blank_fcb, 0

no_answer_text  db 'QVCALL: no answer from quorvane --serve in ', 0
no_answer_end   db ' s; is it running on the host for this folder?'
line_end        db 13, 10, 0
request_failed_text db 'QVCALL: cannot write the request ', 0
request_failed_end  db ' in this folder', 13, 10, 0
damaged_text    db 'QVCALL: the answer ', 0
damaged_end     db ' from quorvane --serve is damaged', 13, 10, 0
save_failed_text db 'QVCALL: cannot write the screen to ', 0
bad_argument_text db 'QVCALL: bad argument', 13, 10, 0
usage_text:
        db 'Usage: QVCALL [/T:n] [/S:file]', 13, 10
        db 'Makes the bulletins after a call through quorvane --serve on the host and', 13, 10
        db 'shows its status screen; run it in the BBS', 39, 's folder, where Tribbs.sys is.', 13, 10
        db '  /T:n     waits at most n seconds for the answer (1 to 3600, else 60)', 13, 10
        db '  /S:file  also writes the 4000 bytes of the screen shown to file', 13, 10
        db 'Errorlevel: the run', 39, 's exit status; 2 a bad argument; 3 no answer in time;', 13, 10
        db '4 the request or the /S file could not be written, or the answer was damaged.', 13, 10, 0

; ---- memory that needs no bytes in the file ------------------------------------------

        section .bss

bss_start:
limit           resw 1
limit_ticks     resw 1
limit_given     resb 1
save_given      resb 1
help_asked      resb 1
under_dosbox    resb 1
direct_video    resb 1
video_page      resb 1
video_columns   resb 1
tail_end        resw 1
start_low       resw 1
start_high      resw 1
saved_output    resw 1
saved_sp        resw 1
answer_length   resw 1
number_text     resb 7
number_digits   resb 6
number_end      resb 1
save_name       resb SAVE_NAME_ROOM + 1
answer          resb ANSWER_SIZE + 1
shown           resb CELLS_SIZE
                resb 1024
stack_top:
image_end:
