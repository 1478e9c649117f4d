; The MZ header of QUORVANE.EXE around the flat image (quorvane.ld): no relocations, the
; stack in the image's 16-bit part, and the memory for the zeroed data, the stack and at
; least 64 KiB of heap asked for beyond the file's bytes (all that DOS has, as most).
;
;   nasm -f bin -DIMAGE="image.bin" -DENTRY=... -DSTACK=... -DEXTRA=paragraphs MZ.ASM
        org     0
header:
        db      "MZ"
        dw      (image_end - header) % 512      ; bytes in the last page
        dw      (image_end - header + 511) / 512 ; pages
        dw      0                               ; relocations
        dw      (image - header) / 16           ; header paragraphs
        dw      EXTRA                           ; least memory beyond the image
        dw      0FFFFh                          ; most
        dw      0                               ; SS, from the image's segment
        dw      STACK                           ; SP
        dw      0                               ; checksum
        dw      ENTRY                           ; IP
        dw      0                               ; CS
        dw      1Ch                             ; relocation table
        dw      0                               ; overlay
        align   16, db 0
image:
        incbin  IMAGE
image_end:
